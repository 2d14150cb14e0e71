#pragma once

#include "editor/editor_state.h"

namespace glim {

// The text settings of the main screen; each returns where it ends.
Next fileNameCommand(EditorState& state, Setting setting);  // [1], [2]
Next destinationPathCommand(EditorState& state);            // [3]
Next databaseFileCommand(EditorState& state);               // [4]
Next prefaceTextCommand(EditorState& state);                // [5]

}  // namespace glim
