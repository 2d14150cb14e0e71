#include "config/display_options.h"
#include "editor/editor_state.h"

namespace glim {

void deriveWorkingValues(EditorState& state) {
  // Only raises anyChanged; with no flag set it keeps its earlier value.
  for (bool changed : state.settingChanged) {
    if (changed) state.anyChanged = true;
  }
  // Overwrites prefaceUnderline from the text, so underlineQuestion must keep the marker in step.
  state.prefaceUnderline = prefaceUnderlined(state.record.prefaceText);
  state.options = parseDisplayOptions(state.record.displayOptions);
}

void setChangeFlags(EditorState& state, const OperatorChanges& changed) {
  auto& flag = state.settingChanged;
  flag[kColorFileSetting] = changed.colorOutputFile;
  flag[kMonoFileSetting] = changed.monoOutputFile;
  flag[kDestinationSetting] = changed.destinationPath;
  flag[kDatabaseSetting] = changed.databaseFile;
  flag[kPrefaceSetting] = changed.prefaceText;
  flag[kOptionsSetting] = changed.displayOptions;
  flag[kBlankLinesSetting] = changed.blankLines;
  flag[kRetrievalSetting] = changed.retrievalMode;
  flag[kMessageCountSetting] = changed.messageCount;
  flag[kNextMessageSetting] = changed.nextMessage;
  state.anyChanged = changed != OperatorChanges{};
}

OperatorChanges operatorChanges(const EditorState& state) {
  const auto& flag = state.settingChanged;
  OperatorChanges changed;
  changed.colorOutputFile = flag[kColorFileSetting];
  changed.monoOutputFile = flag[kMonoFileSetting];
  changed.destinationPath = flag[kDestinationSetting];
  changed.databaseFile = flag[kDatabaseSetting];
  changed.prefaceText = flag[kPrefaceSetting];
  changed.displayOptions = flag[kOptionsSetting];
  changed.blankLines = flag[kBlankLinesSetting];
  changed.retrievalMode = flag[kRetrievalSetting];
  changed.messageCount = flag[kMessageCountSetting];
  // Also set by leaving the preview or choosing another database.
  changed.nextMessage = flag[kNextMessageSetting];
  return changed;
}

}  // namespace glim
