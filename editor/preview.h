#pragma once

#include "editor/editor_state.h"

namespace glim {

// Command [P]; returns where it ends.
Next previewCommand(EditorState& state);

}  // namespace glim
