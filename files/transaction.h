#pragma once

#include <cstddef>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_time_error.h"
#include "files/file_ops.h"

namespace glim {

class TempFile;

// Several files replaced together: either all of them are new afterwards or all are old, or the
// failure says which is which.
//
//   FileTransaction transaction(ops);
//   transaction.replace(database, bytes);      // each new file written and flushed beside its
//   transaction.replace(config, otherBytes);   // target, nothing in place yet
//   transaction.keepBackup(database, "GLIMBER.BAK");  // optional
//   transaction.commit();
//
// commit() goes in this order, every step through `ops`:
//   1. each old file gets a second name beside it, its backup ".<name>.old.tmp": a link, or a
//      copy (flushed) where the file system refuses links;
//   2. each new file is renamed over its target, in the order they were added;
//   3. each distinct directory of the targets is flushed;
//   4. the backups go, except those the caller keeps, which are renamed to their kept names
//      (and their directories flushed again).
// A failure in steps 1 to 3 puts back what was renamed, by renaming each backup back over its
// target (removing a target that did not exist before), and raises TransactionFailed, or
// PutBackFailed when a put-back failed as well. Until the commit, nothing is changed; a
// transaction dropped without one removes its new files.
//
// The programs that use it hold the installation lock meanwhile, so that no two work on the same
// fixed names at once; a backup that a killed run left behind is replaced by the next one.

// A second name `name` for `file`, replacing what stands there: a hard link, or where the file
// system refuses links a copy with the file's rights, flushed through `ops` (then true).
// Failures raise the mapped RunTimeError.
bool linkOrCopy(const std::filesystem::path& file, const std::filesystem::path& name, FileOps& ops);

// Where one file stands after a failed commit.
struct TransactionFile {
  // The target as the caller named it.
  std::filesystem::path target;
  // Whether the target holds the new file (else it is the old one, or none when there was none).
  bool isNew = false;
  // A new target's old file, where it is kept (its backup); empty when there was none.
  std::filesystem::path oldAt;
};

// The commit failed and every file is old again (or still): nothing was changed. The error is the
// first failure's (code, host path and errno); target() names the file it came with.
class TransactionFailed : public RunTimeError {
 public:
  TransactionFailed(const RunTimeError& cause, std::filesystem::path target,
                    std::vector<TransactionFile> files);
  // The target, as the caller named it, whose step failed.
  const std::filesystem::path& target() const { return target_; }
  // Every file of the transaction, in the order added.
  const std::vector<TransactionFile>& files() const { return files_; }

 private:
  std::filesystem::path target_;
  std::vector<TransactionFile> files_;
};

// The commit failed and putting a file back failed too: files() tells each file that is new (and
// where its old one is) and each that is old.
class PutBackFailed : public TransactionFailed {
 public:
  using TransactionFailed::TransactionFailed;
};

// What a commit that went through did besides.
struct CommitReport {
  // The targets (as the caller named them) whose old file was copied to its backup, the file
  // system refusing links there.
  std::vector<std::filesystem::path> copied;
  // Kept backups that could not be renamed to their kept names: still under their backup names.
  // The change itself is made.
  std::vector<std::filesystem::path> notKept;
};

class FileTransaction {
 public:
  explicit FileTransaction(FileOps& ops = hostFileOps());
  ~FileTransaction();
  FileTransaction(const FileTransaction&) = delete;
  FileTransaction& operator=(const FileTransaction&) = delete;

  // Writes the new file of `target` (through links, of the file they end at, which need not exist
  // yet): ".<name>.new" beside it, with the old file's rights, flushed. Raises as replaceFile
  // does; nothing is changed then.
  void replace(const std::filesystem::path& target, std::string_view contents);
  // A new file the caller wrote, gave its rights and flushed and closed (a work file of a name of
  // its own, say), to be renamed over its target() as it stands.
  void replace(std::unique_ptr<TempFile> prepared);

  // After the commit the old file of `target` (named as in replace) stays under `keptName`, a
  // file name beside it, replacing what was there; never a name ending in ".new" or ".tmp", the
  // endings of leftovers (std::invalid_argument). Nothing is kept when there was no old file.
  void keepBackup(const std::filesystem::path& target, const std::string& keptName);

  // The backup name of a file during a commit: ".<name>.old.tmp" beside it.
  static std::filesystem::path backupPathFor(const std::filesystem::path& file);

  // Once. Raises TransactionFailed or PutBackFailed as above.
  CommitReport commit();

 private:
  struct Entry;
  // Puts back what was renamed after the failure `cause` of the step of entry `failed`, and
  // raises: `cause` itself when it is no RunTimeError and everything is back.
  [[noreturn]] void putBack(std::exception_ptr cause, std::size_t failed);
  // The steps of a commit, in order; each of the first three puts back and raises on a failure.
  void linkBackups(CommitReport& report);
  void renameNewFiles();
  void syncDirectories();
  void settleBackups(CommitReport& report);

  FileOps* ops_;
  std::vector<Entry> entries_;
};

}  // namespace glim
