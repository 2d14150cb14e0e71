/*
 * Matches a file name against the fixed names and patterns that the programs use for their own
 * files. The matcher returns pointers into the table, picked by index, so the table's order and
 * those indexes must change together. Both sides are compared in upper case.
 */
#include "messages/special_names.h"

#include <algorithm>
#include <cctype>

#include "config/recovery_record.h"

namespace glim {
namespace {

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

bool startsWith(const std::string& text, const std::string& start) {
  return text.size() >= start.size() && text.compare(0, start.size(), start) == 0;
}

bool endsWith(const std::string& text, const std::string& end) {
  // The size test comes first because the subtraction would wrap round for a text shorter than the
  // ending.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

const std::vector<SpecialName>& specialNames() {
  static const std::vector<SpecialName> names = {
      {"TEMP.DAT", "the work file of command 9", true},
      {"GLIMBER.UND", "the undo record", true},
      {"UNDO1.DAT", "an undo backup", true},
      {"UNDO2.DAT", "an undo backup", true},
      {"GLIMCFG-<number>", "a recovery file of glimcfg", true},
      {".<database>.XXXXXX.stage", "the stage of an import", true},
      {".<name>.new", "the temporary file of a replacement", false},
  };
  return names;
}

const SpecialName* specialNameOf(const std::string& name, const std::string& database) {
  const std::vector<SpecialName>& names = specialNames();
  const std::string shown = upper(name);
  if (shown == kWorkFileName) return &names[0];
  if (shown == kUndoRecordName) return &names[1];
  if (shown == kUndoBackupNames[0]) return &names[2];
  if (shown == kUndoBackupNames[1]) return &names[3];
  if (isRecoveryFileName(shown)) return &names[4];
  const std::string stagePrefix = "." + upper(database) + ".";
  // For the database A.DAT the length must be 7 + 6 + 6 = 19: ".A.DAT.", the unique part,
  // ".STAGE". sizeof counts the closing zero, hence the - 1. The six characters themselves may be
  // anything.
  if (startsWith(shown, stagePrefix) && endsWith(shown, upper(kStageSuffix)) &&
      shown.size() == stagePrefix.size() + kStageUniqueLength + sizeof kStageSuffix - 1) {
    return &names[5];
  }
  if (startsWith(shown, ".") && endsWith(shown, ".NEW")) return &names[6];
  return nullptr;
}

}  // namespace glim
