#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "config/config_record.h"
#include "files/installation_lock.h"
#include "files/temp_file.h"
#include "messages/message_store.h"
#include "store/glimber_io.h"
#include "store/installation_files.h"
#include "store/store_support.h"

namespace glim {

// One change of the database from the shell, made as glimber's run makes its own: under the
// installation lock (after settling what a killed program left half done), the database read
// afresh and its new version written and flushed, then the new GLIMBER.CFG with the new
// messageCount and nextMessage, then both renamed in one FileTransaction. A failure at any step
// puts back what was already renamed and raises GlimberFailure; nothing is changed then. When a
// put-back fails too, GlimberPartlyDone names each file new and old.
//
// The database as it was is kept as the undo backup, with the pair that went with it, by the same
// transaction (UndoKeeping), so that --undo puts it back; a failure leaves the undo state as it
// was. With io.dryRun nothing is written: `count` gives the new number of messages from the
// database as it stands, refusing as `write` would, and the result is what the change would make.
struct StoreChange {
  // Writes the new database from the one at `database`.
  std::function<PreparedDatabase(const std::filesystem::path& database, FileOps& ops)> write;
  // The number of messages `write` would leave, from the survey of the database; raises what
  // `write` raises for that database.
  std::function<int(const DatabaseSurvey& survey)> count;
  // nextMessage for the new count, from the record as it was.
  std::function<std::int16_t(const ConfigRecord& old, int newCount)> nextMessage;
};

struct StoreResult {
  ConfigRecord before;
  ConfigRecord after;
  // Whether the undo backup is a copy, as where the file system refuses links.
  bool backupCopied = false;
};

StoreResult changeDatabase(const StoreChange& change, GlimberIo& io);

// The files of one change of the database, ready to be committed: the new database, written and
// flushed beside its target, and GLIMBER.CFG's new record. The database as it stands is kept for
// --undo with the name, messageCount and nextMessage of `before`.
struct DatabaseCommit {
  std::unique_ptr<TempFile> newDatabase;
  std::filesystem::path configHost;  // GLIMBER.CFG, its links followed
  std::filesystem::path installHost;
  ConfigRecord before;
  ConfigRecord after;
};

// The file of a change that a failure came with.
enum class ChangedFile { Database, Config, UndoRecord };

// How a change tells its failures: the words for the file and the error code, then
// `nothingDone` (": nothing was changed") where every file is as it was.
struct ChangeFailureWords {
  std::function<std::string(ChangedFile file, int code)> failed;
  std::string nothingDone;
};

// Replaces the database, then GLIMBER.CFG (the order of a half-done pair, half_done_pair.h), then
// the undo record, in one FileTransaction, the old database kept as the undo backup. A failure
// raises GlimberFailure, or GlimberPartlyDone naming each file new and old where a put-back failed
// too; nothing is changed before the commit. Returns whether the undo backup is a copy.
bool commitDatabaseChange(DatabaseCommit commit, FileOps& ops, const ChangeFailureWords& words);

// The installation as it stands (unlocked), with the refusals that the locked change would meet
// looked for first, so that a text is refused before a person types it, not after. Each refuses
// files that clash; the database a change replaces is not looked at.
Installation readInstallationWithoutClashes(const Environment& env);
// Also refuses a database numbered wrong: for a change that keeps its other messages.
Installation readNumberedInstallation(const Environment& env);
// Also refuses a database without room for one more message: for a change that adds.
Installation readInstallationWithRoom(const Environment& env);

// Takes the installation lock with the wait of a run and settles a half-done pair (not for a
// dry run, which changes nothing); GlimberFailure when it cannot.
void lockInstallation(const std::string& installDir, const DriveMap& drives,
                      std::optional<InstallationLock>& lock, FileOps& ops = hostFileOps(),
                      bool settle = true);

// The words of a report on whether the undo backup is a copy: "" or " (the undo backup is a
// copy: this file system refuses hard links)".
std::string backupNote(bool copied);

}  // namespace glim
