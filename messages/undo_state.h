#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "files/file_ops.h"

namespace glim {

// What --undo puts back: the state before the last change of the database (by --add, --import,
// --remove, --edit, --undo or command 9), kept as
// - the undo backup: the old database under one of two names beside it, UNDO1.DAT and UNDO2.DAT,
//   that take turns, so that the kept one stays whole until a change is in place. It is the
//   backup that the change's FileTransaction makes of the old database anyway (a hard link, or a
//   copy where the file system refuses links), kept under that name;
// - the undo record GLIMBER.UND in the installation directory, a few lines of text: the
//   database's name, the backup's slot, the messageCount and nextMessage that went with the old
//   database, and how the host knows the database the change wrote and the backup (device,
//   inode, size, modification time), so that --undo refuses a database edited or replaced since.
// The record is one more file of the change's transaction, renamed after the database and
// GLIMBER.CFG: a failure puts it back with them, so that a failed change leaves the undo state as
// it was. A kill is settled by settleUndoState.

// How the host knows one version of a file: a rename keeps it, a rewrite changes it.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modified = 0;  // nanoseconds
  bool operator==(const FileIdentity&) const = default;
};
// The identity of the file at `path` (links followed); nothing when there is none.
std::optional<FileIdentity> identityOf(const std::filesystem::path& path);

struct UndoRecord {
  std::string database;  // the database's name in the installation directory
  int slot = 0;          // 0 or 1: UNDO1.DAT or UNDO2.DAT
  std::int16_t messageCount = 0;
  std::int16_t nextMessage = 0;
  FileIdentity written;  // the database as the last change left it
  FileIdentity kept;     // the backup
};

// The undo record, and the backup in `slot` beside the database (its links followed).
std::filesystem::path undoRecordPath(const std::filesystem::path& installHost);
std::filesystem::path undoBackupPath(const std::filesystem::path& databaseTarget, int slot);

// The record as it stands; nothing when there is none or it does not read back whole. Raises the
// mapped RunTimeError when it cannot be read.
std::optional<UndoRecord> readUndoRecord(const std::filesystem::path& installHost);
std::string undoRecordText(const UndoRecord& record);

class FileTransaction;
class TempFile;
struct CommitReport;

// One change's keeping of the state before it:
//   UndoKeeping keep(installHost, "GLIMBER.DAT", databaseTarget, count, next);
//   transaction.replace(newDatabase);          // ... and GLIMBER.CFG
//   keep.addTo(transaction, newDatabaseFile);  // the new record; the old database kept
//   keep.committed(transaction.commit(), ops);
class UndoKeeping {
 public:
  // The state before a change of the database at `databaseTarget` (its links followed, as the
  // transaction names it): that file as it is now, with `count` and `next`.
  UndoKeeping(const std::filesystem::path& installHost, const std::string& databaseName,
              const std::filesystem::path& databaseTarget, std::int16_t count, std::int16_t next,
              FileOps& ops);
  ~UndoKeeping();
  UndoKeeping(const UndoKeeping&) = delete;
  UndoKeeping& operator=(const UndoKeeping&) = delete;

  // Adds the new record to `transaction` and has it keep the old database in the free slot;
  // `newFile` is the new database, written and flushed, that the transaction renames into place.
  void addTo(FileTransaction& transaction, const std::filesystem::path& newFile);
  // After the commit: the record set right when the backup is a copy, the previous backup
  // removed. Returns whether the backup is a copy. Raises nothing: the change is made.
  bool committed(const CommitReport& report, FileOps& ops);

 private:
  std::filesystem::path installHost_;
  std::filesystem::path database_;
  UndoRecord record_;
  FileOps& ops_;
  bool databaseStood_ = false;    // there was a database when the change began
  std::filesystem::path linked_;  // the kept name linked before the commit
  bool committed_ = false;
  int previousSlot_ = -1;
};

// Renames `newDatabase` (written, flushed, given its rights) over the database it was made for, in
// one FileTransaction with `undo`'s record when there is an undo to keep (see UndoKeeping).
// Raises as FileTransaction::commit does.
void commitNewDatabase(std::unique_ptr<TempFile> newDatabase, FileOps& ops, UndoKeeping* undo);

// Settles the undo state that a change cut short left (called by settleHalfDonePair, after the
// pair and before the stale backups go): a new record still beside the old one is renamed into
// place when the database is the one it names, and removed when not; a backup still under the
// transaction's backup name that the record keeps gets its kept name; a backup that no record
// keeps goes. Failures raise the mapped RunTimeError.
void settleUndoState(const std::filesystem::path& installHost, FileOps& ops);

}  // namespace glim
