#pragma once

#include "editor/editor_state.h"

namespace glim {

// Command [9]; returns where it ends.
Next messageCountCommand(EditorState& state);

}  // namespace glim
