#include "editor/commands.h"

namespace glim {

// Not built yet: refuses with a beep.
Next blankLinesCommand(EditorState& state) {
  beep(state.console);
  return Next::CommandPrompt;
}

// Not built yet: refuses with a beep.
Next retrievalModeCommand(EditorState& state) {
  beep(state.console);
  return Next::CommandPrompt;
}

}  // namespace glim
