#pragma once

#include "editor/editor_state.h"

namespace glim {

// The whole main screen from the record; the command prompt follows.
void mainScreen(EditorState& state);

}  // namespace glim
