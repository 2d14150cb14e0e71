#include "editor/commands.h"

namespace glim {

// Not built yet: refuses with a beep.
Next optionsScreen(EditorState& state) {
  beep(state.console);
  return Next::CommandPrompt;
}

}  // namespace glim
