#include "messages/undo_state.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <vector>

#include "base/host_errors.h"
#include "base/run_time_error.h"
#include "files/presence.h"
#include "files/replace_file.h"
#include "files/temp_file.h"
#include "files/transaction.h"
#include "messages/special_names.h"

namespace glim {
namespace {

constexpr char kRecordHeading[] = "GLIMBER undo record 1";

std::string identityText(const FileIdentity& id) {
  return std::to_string(id.device) + " " + std::to_string(id.inode) + " " +
         std::to_string(id.size) + " " + std::to_string(id.modified);
}

std::optional<UndoRecord> parseRecord(const std::string& bytes) {
  std::istringstream in(bytes);
  std::string heading, key, end;
  UndoRecord record;
  int count = 0, next = 0;
  std::getline(in, heading);
  if (heading != kRecordHeading) return std::nullopt;
  in >> key >> record.database;
  if (key != "database") return std::nullopt;
  in >> key >> record.slot;
  if (key != "slot" || (record.slot != 0 && record.slot != 1)) return std::nullopt;
  in >> key >> count;
  if (key != "messageCount") return std::nullopt;
  in >> key >> next;
  if (key != "nextMessage") return std::nullopt;
  for (auto [name, id] : {std::pair{"written", &record.written}, std::pair{"kept", &record.kept}}) {
    in >> key >> id->device >> id->inode >> id->size >> id->modified;
    if (key != name) return std::nullopt;
  }
  in >> end;
  if (!in || end != "end") return std::nullopt;
  record.messageCount = static_cast<std::int16_t>(count);
  record.nextMessage = static_cast<std::int16_t>(next);
  // Whole, as the writer writes it: nothing cut off, nothing added.
  if (undoRecordText(record) != bytes) return std::nullopt;
  return record;
}

std::optional<UndoRecord> readRecordFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (errno == ENOENT) return std::nullopt;
    raiseHostError(errno, path);
  }
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  if (in.bad()) raiseHostError(EIO, path);
  return parseRecord(bytes);
}

}  // namespace

std::optional<FileIdentity> identityOf(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{
      static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
      static_cast<std::int64_t>(st.st_size),
      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

std::filesystem::path undoRecordPath(const std::filesystem::path& installHost) {
  return installHost / kUndoRecordName;
}

std::filesystem::path undoBackupPath(const std::filesystem::path& databaseTarget, int slot) {
  return databaseTarget.parent_path() / kUndoBackupNames[slot == 1 ? 1 : 0];
}

std::string undoRecordText(const UndoRecord& record) {
  return std::string(kRecordHeading) + "\ndatabase " + record.database + "\nslot " +
         std::to_string(record.slot) + "\nmessageCount " + std::to_string(record.messageCount) +
         "\nnextMessage " + std::to_string(record.nextMessage) + "\nwritten " +
         identityText(record.written) + "\nkept " + identityText(record.kept) + "\nend\n";
}

std::optional<UndoRecord> readUndoRecord(const std::filesystem::path& installHost) {
  return readRecordFile(undoRecordPath(installHost));
}

UndoKeeping::UndoKeeping(const std::filesystem::path& installHost, const std::string& databaseName,
                         const std::filesystem::path& databaseTarget, std::int16_t count,
                         std::int16_t next, FileOps& ops)
    : installHost_(installHost), database_(databaseTarget), ops_(ops) {
  const std::optional<UndoRecord> current = readUndoRecord(installHost);
  previousSlot_ = current ? current->slot : -1;
  record_.database = databaseName;
  record_.slot = current ? 1 - current->slot : 0;
  record_.messageCount = count;
  record_.nextMessage = next;
  // The backup is a second name of the database as it is now, until the copy says otherwise.
  if (const auto kept = identityOf(databaseTarget)) {
    record_.kept = *kept;
    databaseStood_ = true;
  }
}

void UndoKeeping::addTo(FileTransaction& transaction, const std::filesystem::path& newFile) {
  if (const auto written = identityOf(newFile)) record_.written = *written;
  // The record is not flushed on its own, which would cost a change of a small database a tenth
  // of its time: the flush of the directory after the renames carries it where the file system
  // orders data before names (ext4's default), and a record that a crash cut off reads as none
  // ("nothing to undo"), never as another one.
  auto record = std::make_unique<TempFile>(undoRecordPath(installHost_));
  record->write(undoRecordText(record_));
  record->keep();
  const std::filesystem::path written = record->path();
  transaction.replace(
      std::make_unique<TempFile>(undoRecordPath(installHost_), TempFile::Adopted{written}));
  if (!databaseStood_) return;
  // The old database gets its kept name now, a link that the directory's flush after the renames
  // makes durable with them; where links are refused, the transaction's own backup (a copy) is
  // kept under that name instead.
  const std::filesystem::path kept = undoBackupPath(database_, record_.slot);
  ::unlink(kept.c_str());
  try {
    ops_.link(database_, kept);
    linked_ = kept;
  } catch (const RunTimeError& error) {
    if (!linksRefused(error.hostErrno())) throw;
    transaction.keepBackup(database_, kUndoBackupNames[record_.slot]);
  }
}

UndoKeeping::~UndoKeeping() {
  // A change that did not commit leaves the undo state as it was.
  if (!committed_ && !linked_.empty()) ::unlink(linked_.c_str());
}

bool UndoKeeping::committed(const CommitReport& report, FileOps& ops) {
  committed_ = true;
  const bool copied =
      std::find(report.copied.begin(), report.copied.end(), database_) != report.copied.end();
  try {
    if (copied) {
      // The copy is the backup: under its kept name, or still under the transaction's when that
      // rename failed (settleUndoState gives it the kept name then).
      std::filesystem::path copy = undoBackupPath(database_, record_.slot);
      if (!isPresentQuietly(copy)) copy = FileTransaction::backupPathFor(database_);
      if (const auto kept = identityOf(copy)) {
        record_.kept = *kept;
        replaceFile(undoRecordPath(installHost_), undoRecordText(record_), ops);
      }
    }
    const std::filesystem::path previous = undoBackupPath(database_, 1 - record_.slot);
    if (isPresentQuietly(previous)) ops.remove(previous);
  } catch (const RunTimeError&) {
    // The change is made; a backup left over goes at the next change, and a record that does
    // not fit its copy makes --undo refuse rather than put back the wrong file.
  }
  return copied;
}

void commitNewDatabase(std::unique_ptr<TempFile> newDatabase, FileOps& ops, UndoKeeping* undo) {
  const std::filesystem::path newFile = newDatabase->path();
  FileTransaction transaction(ops);
  transaction.replace(std::move(newDatabase));
  if (undo != nullptr) undo->addTo(transaction, newFile);
  const CommitReport report = transaction.commit();
  if (undo != nullptr) undo->committed(report, ops);
}

namespace {

// The database a record names, through its links; none when the name is no plain one or the
// links cannot be followed.
std::optional<std::filesystem::path> recordedDatabase(const std::filesystem::path& installHost,
                                                      const UndoRecord& record) {
  if (record.database.find('/') != std::string::npos) return std::nullopt;
  try {
    return followLinks(installHost / record.database);
  } catch (const RunTimeError&) {
    return std::nullopt;
  }
}

// A record written before its change: it counts when the change is in place, else it goes with
// the backup it linked. `current` becomes the record that counts.
void settlePendingRecord(const std::filesystem::path& installHost,
                         const std::filesystem::path& recordPath,
                         const std::filesystem::path& pendingPath,
                         std::optional<UndoRecord>& current, FileOps& ops) {
  const std::optional<UndoRecord> pending = readRecordFile(pendingPath);
  const std::optional<std::filesystem::path> database =
      pending ? recordedDatabase(installHost, *pending) : std::nullopt;
  if (database && identityOf(*database) == std::optional<FileIdentity>(pending->written)) {
    // The change is in place: its record is the one that counts now.
    ops.rename(pendingPath, recordPath);
    ops.syncDirectory(installHost);
    current = pending;
    return;
  }
  // The change never came into place: the backup it linked for its record goes too.
  ops.remove(pendingPath);
  if (pending && database && (!current || current->slot != pending->slot)) {
    const std::filesystem::path orphan = undoBackupPath(*database, pending->slot);
    if (isPresentQuietly(orphan)) ops.remove(orphan);
  }
}

// The backups of `database` that `current` counts on: its kept copy, found again under the
// transaction's name when a change was cut short after the renames; the other slot's goes.
void settleBackups(const UndoRecord& current, const std::filesystem::path& database, FileOps& ops) {
  const std::filesystem::path kept = undoBackupPath(database, current.slot);
  const std::filesystem::path leftBehind = FileTransaction::backupPathFor(database);
  if (!isPresentQuietly(kept) && isPresentQuietly(leftBehind) &&
      identityOf(leftBehind) == std::optional<FileIdentity>(current.kept)) {
    // Cut short after the renames: the old database is still under the transaction's name.
    ops.rename(leftBehind, kept);
    ops.syncDirectory(kept.parent_path().empty() ? std::filesystem::path(".") : kept.parent_path());
  }
  const std::filesystem::path other = undoBackupPath(database, 1 - current.slot);
  if (isPresentQuietly(other)) ops.remove(other);
}

}  // namespace

void settleUndoState(const std::filesystem::path& installHost, FileOps& ops) {
  const std::filesystem::path recordPath = undoRecordPath(installHost);
  const std::filesystem::path pendingPath = TempFile::fixedPathFor(recordPath);
  std::optional<UndoRecord> current = readRecordFile(recordPath);
  if (isPresentQuietly(pendingPath))
    settlePendingRecord(installHost, recordPath, pendingPath, current, ops);
  // The record's own backup of a cut-short transaction goes.
  const std::filesystem::path recordBackup = FileTransaction::backupPathFor(recordPath);
  if (isPresentQuietly(recordBackup)) ops.remove(recordBackup);
  if (!current) return;
  if (const auto database = recordedDatabase(installHost, *current))
    settleBackups(*current, *database, ops);
}

}  // namespace glim
