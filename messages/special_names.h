#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace glim {

// The one list of the installation's special names: the files that the programs make beside
// GLIMBER.CFG and the database for their own use. glimber(1) FILES lists the same, and the
// name-clash rules refuse a database or bulletin that takes one of these names. None of the
// kept names ends in ".new" or ".tmp", the endings of what a killed program leaves behind.
struct SpecialName {
  // The name, or its pattern with <...> for the part that varies.
  const char* pattern;
  // What it is, for a report: "the undo record".
  const char* what;
  // Kept on purpose (true) or a leftover of a program cut short (false).
  bool kept;
};

// Command 9's work file.
inline constexpr char kWorkFileName[] = "TEMP.DAT";
// What --undo puts back: the record of the state before the last change (the database it
// wrote, the backup, messageCount and nextMessage), and the two backup slots that take turns.
inline constexpr char kUndoRecordName[] = "GLIMBER.UND";
inline constexpr char kUndoBackupNames[2][10] = {"UNDO1.DAT", "UNDO2.DAT"};
// The stage of an import: the checked bytes of the new database, ".<database>.XXXXXX.stage"
// with six characters of its own (as the import names them).
inline constexpr char kStageSuffix[] = ".stage";
inline constexpr std::size_t kStageUniqueLength = 6;

// Every special name, in the order glimber(1) lists them.
const std::vector<SpecialName>& specialNames();

// Which special name `name` (a name within the installation directory, compared in upper case
// as DOS compares it) is or matches; null when none. `database` is the database's name, whose
// temporary file and stage are named after it.
const SpecialName* specialNameOf(const std::string& name, const std::string& database);

}  // namespace glim
