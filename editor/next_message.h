#pragma once

#include "editor/editor_state.h"

namespace glim {

// Command [0]; returns where it ends.
Next nextMessageCommand(EditorState& state);

}  // namespace glim
