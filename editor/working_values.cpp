#include "config/display_options.h"
#include "editor/editor_state.h"

namespace glim {

void deriveWorkingValues(EditorState& state) {
  for (bool changed : state.settingChanged) {
    if (changed) state.anyChanged = true;
  }
  state.prefaceUnderline = prefaceUnderlined(state.record.prefaceText);
  state.options = parseDisplayOptions(state.record.displayOptions);
}

}  // namespace glim
