#pragma once

#include "editor/editor_state.h"

namespace glim {

// Command [6]: the display options; returns where it ends.
Next optionsScreen(EditorState& state);

}  // namespace glim
