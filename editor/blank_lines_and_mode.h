#pragma once

#include "editor/editor_state.h"

namespace glim {

// Commands [7] and [8]; each returns where it ends.
Next blankLinesCommand(EditorState& state);
Next retrievalModeCommand(EditorState& state);

}  // namespace glim
