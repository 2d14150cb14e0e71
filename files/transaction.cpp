#include "files/transaction.h"

#include <unistd.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/host_errors.h"
#include "files/presence.h"
#include "files/replace_file.h"
#include "files/temp_file.h"

namespace glim {

struct FileTransaction::Entry {
  std::filesystem::path given;   // the target as the caller named it
  std::filesystem::path target;  // the file renamed over
  std::unique_ptr<TempFile> temp;
  std::optional<std::string> keptName;
  bool hadOld = false;
  std::filesystem::path backup;  // set once the backup exists
  bool renamed = false;
};

namespace {

std::filesystem::path directoryOf(const std::filesystem::path& file) {
  std::filesystem::path directory = file.parent_path();
  return directory.empty() ? std::filesystem::path(".") : directory;
}

bool endsWith(const std::string& text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

bool linkOrCopy(const std::filesystem::path& file, const std::filesystem::path& name,
                FileOps& ops) {
  // What a run cut short left; if it cannot go, the link says why.
  ::unlink(name.c_str());
  try {
    ops.link(file, name);
    return false;
  } catch (const RunTimeError& error) {
    if (!linksRefused(error.hostErrno())) throw;
  }
  TempFile copy(file, TempFile::workFile(name));
  copy.copyFrom(file);
  copy.takeRightsOf(file);
  copy.syncAndClose(ops);
  copy.keep();
  return true;
}

TransactionFailed::TransactionFailed(const RunTimeError& cause, std::filesystem::path target,
                                     std::vector<TransactionFile> files)
    : RunTimeError(cause.code(), cause.hostPath(), cause.hostErrno()),
      target_(std::move(target)),
      files_(std::move(files)) {
  nameFile(cause.path());
}

FileTransaction::FileTransaction(FileOps& ops) : ops_(&ops) {}

FileTransaction::~FileTransaction() = default;

std::filesystem::path FileTransaction::backupPathFor(const std::filesystem::path& file) {
  return file.parent_path() / std::string(".").append(file.filename().string()).append(".old.tmp");
}

void FileTransaction::replace(const std::filesystem::path& target, std::string_view contents) {
  Entry entry;
  entry.given = target;
  entry.temp = prepareReplacement(target, contents, *ops_);
  entry.target = entry.temp->target();
  entries_.push_back(std::move(entry));
}

void FileTransaction::replace(std::unique_ptr<TempFile> prepared) {
  Entry entry;
  entry.given = prepared->target();
  entry.target = prepared->target();
  entry.temp = std::move(prepared);
  entries_.push_back(std::move(entry));
}

void FileTransaction::keepBackup(const std::filesystem::path& target, const std::string& keptName) {
  if (keptName.empty() || keptName == "." || keptName == ".." ||
      keptName.find('/') != std::string::npos || endsWith(keptName, ".new") ||
      endsWith(keptName, ".tmp")) {
    throw std::invalid_argument("a kept backup's name: " + keptName);
  }
  for (Entry& entry : entries_) {
    if (entry.given == target) {
      entry.keptName = keptName;
      return;
    }
  }
  throw std::invalid_argument("no file of the transaction: " + target.string());
}

// A second name for each old file, so that it can be put back by a rename.
void FileTransaction::linkBackups(CommitReport& report) {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    Entry& entry = entries_[i];
    try {
      entry.hadOld = isPresent(entry.target);
      if (!entry.hadOld) continue;
      const std::filesystem::path backup = backupPathFor(entry.target);
      if (linkOrCopy(entry.target, backup, *ops_)) report.copied.push_back(entry.given);
      entry.backup = backup;
    } catch (...) {
      putBack(std::current_exception(), i);
    }
  }
}

// The new files in place, in the stated order.
void FileTransaction::renameNewFiles() {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    Entry& entry = entries_[i];
    try {
      ops_->rename(entry.temp->path(), entry.target);
    } catch (...) {
      putBack(std::current_exception(), i);
    }
    entry.renamed = true;
    entry.temp->keep();
  }
}

// The renames on the disk: each directory once.
void FileTransaction::syncDirectories() {
  std::vector<std::filesystem::path> directories;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const std::filesystem::path directory = directoryOf(entries_[i].target);
    if (std::find(directories.begin(), directories.end(), directory) != directories.end()) {
      continue;
    }
    directories.push_back(directory);
    try {
      ops_->syncDirectory(directory);
    } catch (...) {
      putBack(std::current_exception(), i);
    }
  }
}

// The change is made: the backups go, but for the kept ones.
void FileTransaction::settleBackups(CommitReport& report) {
  std::vector<std::filesystem::path> keptIn;
  for (Entry& entry : entries_) {
    if (entry.backup.empty()) continue;
    if (!entry.keptName) {
      ::unlink(entry.backup.c_str());
      continue;
    }
    try {
      ops_->rename(entry.backup, entry.backup.parent_path() / *entry.keptName);
      keptIn.push_back(directoryOf(entry.backup));
    } catch (...) {
      report.notKept.push_back(entry.backup);
    }
  }
  for (const std::filesystem::path& directory : keptIn) {
    try {
      ops_->syncDirectory(directory);
    } catch (...) {
      // The kept name is in place; a crash may yet lose it, never the change.
    }
  }
}

CommitReport FileTransaction::commit() {
  CommitReport report;
  linkBackups(report);
  renameNewFiles();
  syncDirectories();
  settleBackups(report);
  entries_.clear();
  return report;
}

void FileTransaction::putBack(std::exception_ptr cause, std::size_t failed) {
  bool allBack = true;
  std::vector<std::filesystem::path> directories;
  for (std::size_t i = entries_.size(); i-- > 0;) {
    Entry& entry = entries_[i];
    if (!entry.renamed) continue;
    const std::filesystem::path directory = directoryOf(entry.target);
    if (std::find(directories.begin(), directories.end(), directory) == directories.end()) {
      directories.push_back(directory);
    }
    try {
      if (entry.hadOld) {
        ops_->rename(entry.backup, entry.target);
        entry.backup.clear();
      } else {
        ops_->remove(entry.target);
      }
      entry.renamed = false;
    } catch (...) {
      allBack = false;
    }
  }
  for (const std::filesystem::path& directory : directories) {
    try {
      ops_->syncDirectory(directory);
    } catch (...) {
      // The old files are back under their names; only a crash now could tell otherwise.
    }
  }
  std::vector<TransactionFile> files;
  for (Entry& entry : entries_) {
    // A backup of a file that is old again is a second name of it: it goes.
    if (!entry.renamed && !entry.backup.empty()) ::unlink(entry.backup.c_str());
    files.push_back(
        {entry.given, entry.renamed, entry.renamed ? entry.backup : std::filesystem::path()});
  }
  const std::filesystem::path target = entries_[failed].given;
  // The new files not yet renamed go with their guards.
  entries_.clear();
  try {
    std::rethrow_exception(cause);
  } catch (const RunTimeError& error) {
    if (allBack) throw TransactionFailed(error, target, std::move(files));
    throw PutBackFailed(error, target, std::move(files));
  } catch (...) {
    if (allBack) throw;
    throw PutBackFailed(RunTimeError(kPathFileAccessError), target, std::move(files));
  }
}

}  // namespace glim
