#pragma once

#include "config/config_record.h"

namespace glim {

// The settings the operator changed in this session, one flag for each setting line of the
// editor's main screen.
struct OperatorChanges {
  bool colorOutputFile = false;
  bool monoOutputFile = false;
  bool destinationPath = false;
  bool databaseFile = false;
  bool prefaceText = false;
  bool displayOptions = false;
  bool blankLines = false;  // leading and trailing together
  bool retrievalMode = false;
  bool messageCount = false;
  bool nextMessage = false;
  bool operator==(const OperatorChanges&) const = default;
};

// The record to save over `onDisk`, what GLIMBER.CFG holds now: a setting the operator changed
// takes the operator's value, every other one keeps the file's, so that a glimber run made while
// the editor was open is not undone. databaseFile, messageCount and nextMessage go together:
// after a new database or a count the operator's three are written; after a change of
// nextMessage alone it joins the file's database and count, and becomes 1 when it lies outside
// 1..messageCount there.
ConfigRecord mergeSettings(const ConfigRecord& edited, const OperatorChanges& changed,
                           const ConfigRecord& onDisk);

}  // namespace glim
