#pragma once

#include <string>

#include "config/config_merge.h"
#include "config/config_record.h"

namespace glim {

// The record to write over the installation's GLIMBER.CFG: mergeSettings with what it holds now,
// or the operator's whole record when the file does not read as version 5 (readsAsVersion5).
// When the operator's count (command 9) is written but the file, for the same database, holds
// another count that the database agrees with (glimber --add, --import or --remove came after
// the count), the database's count is kept, so the save never contradicts the database; the
// operator's nextMessage stays when it lies within it, else it is 1.
ConfigRecord recordToSave(const std::string& installDir, const DriveMap& drives,
                          const ConfigRecord& edited, const OperatorChanges& changed);

}  // namespace glim
