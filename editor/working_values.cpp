#include "config/display_options.h"
#include "editor/editor_state.h"

namespace glim {

void deriveWorkingValues(EditorState& state) {
  for (bool changed : state.settingChanged) {
    if (changed) state.anyChanged = true;
  }
  const std::string& preface = state.record.prefaceText;
  state.prefaceUnderline = !preface.empty() && preface[0] != kNoUnderlineMarker;
  state.options = parseDisplayOptions(state.record.displayOptions);
}

}  // namespace glim
