/*
 * Reads the configuration again at save time, merges the operator's edits into it, then lets the
 * database settle a disagreement over the message count. A configuration that cannot be read leads
 * to the edited record whole, while a database that cannot be read leaves the merged record as it
 * is. Nothing is written here.
 */
#include "messages/record_to_save.h"

#include "base/run_time_error.h"
#include "files/host_path.h"
#include "messages/message_store.h"

namespace glim {

namespace {

ConfigRecord keepTheDatabasesCount(ConfigRecord merged, const ConfigRecord& onDisk,
                                   const OperatorChanges& changed, const std::string& installDir,
                                   const DriveMap& drives) {
  if (!changed.databaseFile && !changed.messageCount) return merged;
  // A count surveyed from the database named on disk says nothing about a newly named one.
  if (merged.databaseFile != onDisk.databaseFile || merged.messageCount == onDisk.messageCount)
    return merged;
  int count = 0;
  try {
    count = surveyDatabase(toHostPath(installDir + onDisk.databaseFile, drives)).count;
  } catch (const RunTimeError&) {
    return merged;  // no database to agree with: the operator's count stands
  }
  // With 12 on disk and 10 merged, 12 surveyed separators make it 12; 11 leave the 10.
  if (count != onDisk.messageCount) return merged;
  merged.messageCount = onDisk.messageCount;
  if (merged.nextMessage < 1 || merged.nextMessage > count) merged.nextMessage = 1;
  return merged;
}

}  // namespace

ConfigRecord recordToSave(const std::string& installDir, const DriveMap& drives,
                          const ConfigRecord& edited, const OperatorChanges& changed) {
  const std::string path = installDir + "GLIMBER.CFG";
  try {
    const ConfigRecord onDisk = readConfig(path, drives);
    if (readsAsVersion5(path, onDisk, drives))
      return keepTheDatabasesCount(mergeSettings(edited, changed, onDisk), onDisk, changed,
                                   installDir, drives);
  } catch (const RunTimeError&) {
    // A file that no longer reads has nothing to keep.
  }
  return edited;
}

}  // namespace glim
