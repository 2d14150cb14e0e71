#include "editor/commands.h"

namespace glim {

// Not built yet: refuses with a beep.
Next nextMessageCommand(EditorState& state) {
  beep(state.console);
  return Next::CommandPrompt;
}

}  // namespace glim
