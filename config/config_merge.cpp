/*
 * Works out which settings go into GLIMBER.CFG on a save. recordToSave reads the file afresh,
 * mergeSettings lays the operator's changes over that record, and keepTheDatabasesCount then
 * settles a disagreement about the message count by surveying the database. When the file fails to
 * read or is not version 5, the edited record is returned whole.
 */
#include "config/config_merge.h"

#include "base/run_time_error.h"
#include "config/host_path.h"
#include "config/message_store.h"

namespace glim {

ConfigRecord mergeSettings(const ConfigRecord& edited, const OperatorChanges& changed,
                           const ConfigRecord& onDisk) {
  // A field that no take call or branch below covers keeps the file's value, so a new setting
  // needs its own line here.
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
    // Checked against the file's count, not the edited one: 40 with 25 messages on disk becomes 1,
    // and so does any value when that count is 0.
    const bool inRange = edited.nextMessage >= 1 && edited.nextMessage <= merged.messageCount;
    merged.nextMessage = inRange ? edited.nextMessage : std::int16_t{1};
  }
  return merged;
}

namespace {

ConfigRecord keepTheDatabasesCount(ConfigRecord merged, const ConfigRecord& onDisk,
                                   const OperatorChanges& changed, const std::string& installDir) {
  if (!changed.databaseFile && !changed.messageCount) return merged;
  if (merged.databaseFile != onDisk.databaseFile || merged.messageCount == onDisk.messageCount)
    return merged;
  int count = 0;
  try {
    count = surveyDatabase(toHostPath(installDir + onDisk.databaseFile)).count;
  } catch (const RunTimeError&) {
    return merged;  // no database to agree with: the operator's count stands
  }
  // The operator's count gives way only when file and database agree: with 50 entered and 60 in
  // both, 60 is kept; had the survey found 55, 50 would stand.
  if (count != onDisk.messageCount) return merged;
  merged.messageCount = onDisk.messageCount;
  if (merged.nextMessage < 1 || merged.nextMessage > count) merged.nextMessage = 1;
  return merged;
}

}  // namespace

ConfigRecord recordToSave(const std::string& installDir, const ConfigRecord& edited,
                          const OperatorChanges& changed) {
  const std::string path = installDir + "GLIMBER.CFG";
  try {
    const ConfigRecord onDisk = readConfig(path);
    if (readsAsVersion5(path, onDisk))
      return keepTheDatabasesCount(mergeSettings(edited, changed, onDisk), onDisk, changed,
                                   installDir);
  } catch (const RunTimeError&) {
    // A file that no longer reads has nothing to keep.
  }
  return edited;
}

}  // namespace glim
