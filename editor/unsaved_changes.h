#pragma once

#include <optional>
#include <string>

#include "editor/editor_state.h"

namespace glim {

// At start-up: when the installation holds recovery files, the newest is offered in the prompt
// box, with the main screen behind the question showing what it would restore. Y restores it
// as pending changes and removes the file; N or Enter removes it; Esc ends the program (throws
// QuitEditor) and keeps it. A file that does not read back whole is noted for two seconds and
// left as it is. Either way the main screen is drawn afresh afterwards.
void offerUnsavedChanges(EditorState& state);

// When changes are pending, keeps them in a new recovery file. Returns why that failed, or
// nothing when it was written or there was nothing to keep.
std::optional<std::string> keepUnsavedChanges(EditorState& state);

// The main screen with the reason in the prompt box for two seconds, after an Esc whose changes
// could not be kept.
void showNotKept(EditorState& state, const std::string& reason);

}  // namespace glim
