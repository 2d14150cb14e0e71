#pragma once

#include "editor/editor_state.h"

namespace glim {

// Command [X]; returns where it ends.
Next exitCommand(EditorState& state);

}  // namespace glim
