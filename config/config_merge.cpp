/*
 * Starts from a copy of the file's record and lays the operator's changed settings over it, with
 * the database name, message count and next message decided last as a group.
 */
#include "config/config_merge.h"

namespace glim {

ConfigRecord mergeSettings(const ConfigRecord& edited, const OperatorChanges& changed,
                           const ConfigRecord& onDisk) {
  ConfigRecord merged = onDisk;
  auto take = [&](bool operatorsOwn, auto ConfigRecord::*field) {
    if (operatorsOwn) merged.*field = edited.*field;
  };
  take(changed.colorOutputFile, &ConfigRecord::colorOutputFile);
  take(changed.monoOutputFile, &ConfigRecord::monoOutputFile);
  take(changed.destinationPath, &ConfigRecord::destinationPath);
  take(changed.prefaceText, &ConfigRecord::prefaceText);
  take(changed.displayOptions, &ConfigRecord::displayOptions);
  take(changed.blankLines, &ConfigRecord::leadingBlankLines);
  take(changed.blankLines, &ConfigRecord::trailingBlankLines);
  take(changed.retrievalMode, &ConfigRecord::retrievalMode);

  if (changed.databaseFile || changed.messageCount) {
    merged.databaseFile = edited.databaseFile;
    merged.messageCount = edited.messageCount;
    merged.nextMessage = edited.nextMessage;
  } else if (changed.nextMessage) {
    // The count in merged is still the file's here, not the editor's: with 40 on disk, an edited
    // 40 stays, while 41 or 0 becomes 1.
    const bool inRange = edited.nextMessage >= 1 && edited.nextMessage <= merged.messageCount;
    merged.nextMessage = inRange ? edited.nextMessage : std::int16_t{1};
  }
  return merged;
}

}  // namespace glim
