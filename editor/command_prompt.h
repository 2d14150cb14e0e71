#pragma once

#include "editor/editor_state.h"

namespace glim {

// Draws the prompt, waits for a command key and runs the command; returns where it ends.
Next commandPrompt(EditorState& state);

}  // namespace glim
