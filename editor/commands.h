#pragma once

#include "editor/editor_state.h"
#include "screens/screen_helpers.h"

namespace glim {

// The whole main screen from the record; the command prompt follows.
void mainScreen(EditorState& state);
// Draws the prompt, waits for a command key and runs the command; returns where it ends.
Next commandPrompt(EditorState& state);

// The commands of the main screen; each returns where it ends.
Next fileNameCommand(EditorState& state, Setting setting);  // [1], [2]
Next destinationPathCommand(EditorState& state);            // [3]
Next databaseFileCommand(EditorState& state);               // [4]
Next prefaceTextCommand(EditorState& state);                // [5]
Next optionsScreen(EditorState& state);                     // [6]
Next blankLinesCommand(EditorState& state);                 // [7]
Next retrievalModeCommand(EditorState& state);              // [8]
Next messageCountCommand(EditorState& state);               // [9]
Next nextMessageCommand(EditorState& state);                // [0]
Next previewCommand(EditorState& state);                    // [P]
Next exitCommand(EditorState& state);                       // [X]

// An "@" in the preface with an underline or a background other than 40.
bool atVariableConflict(const EditorState& state);
void showAtVariableWarning(EditorState& state);
// The same warning for `record`, the one a save would write.
bool atVariableConflict(const ConfigRecord& record);
void showAtVariableWarning(EditorState& state, const ConfigRecord& record);

}  // namespace glim
