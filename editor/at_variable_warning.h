#pragma once

#include "config/config_record.h"
#include "editor/editor_state.h"

namespace glim {

// An "@" in the preface with an underline or a background other than 40.
bool atVariableConflict(const EditorState& state);
void showAtVariableWarning(EditorState& state);
// The same warning for `record`, the one a save would write.
bool atVariableConflict(const ConfigRecord& record);
void showAtVariableWarning(EditorState& state, const ConfigRecord& record);

}  // namespace glim
