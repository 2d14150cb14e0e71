#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/descriptor.h"
#include "files/file_ops.h"

namespace glim {

// The file that is written in place of a target and then renamed over it; until then the guard
// removes it when it goes (a failure, an exception passing through).
//
// A new file stands beside its target under the fixed name ".<name>.new", so that a run cut
// short by a kill or a crash leaves at most one behind: the next replacement of the same
// target removes that one and creates its own, exclusively (never through a link or a file
// planted under the name). Only when the name cannot be taken (a directory of that name, a file
// that cannot be removed) does the guard fall back to a unique name from mkostemp,
// ".<name>.XXXXXX.new". The programs that replace an installation's files hold its
// InstallationLock meanwhile, so that no two of them work on one fixed name at once.
//
//   TempFile temp(target);          // or TempFile(target, TempFile::workFile(path)) for a
//   temp.write(bytes);              // work file of a given name, created or emptied
//   temp.syncAndClose(ops);
//   temp.commit(ops);               // rename over the target, flush the directory
// Creates an empty file at `path` exclusively, so that the name is the caller's: false when a
// file of that name exists already. Other failures raise the mapped RunTimeError.
bool claimNewFile(const std::filesystem::path& path);

class TempFile {
 public:
  // Names a work file of its own (created, or emptied when it exists) instead of the fixed one.
  struct WorkFile {
    std::filesystem::path path;
  };
  static WorkFile workFile(std::filesystem::path path) { return {std::move(path)}; }

  // Takes over a file already made under its own name (a second name of another file, say), to be
  // renamed over `target`; until then the guard removes it.
  struct Adopted {
    std::filesystem::path path;
  };

  // A stage: a new file made beside the target without the installation lock, under a unique
  // name ".<name>.XXXXXX.stage", on which its writer holds an exclusive flock for as long as it
  // lives (until the file is renamed, removed or closed). A stage whose lock can be taken was
  // left by a writer that is gone; removeIfDead takes it away.
  struct Stage {};

  explicit TempFile(const std::filesystem::path& target);
  TempFile(const std::filesystem::path& target, const WorkFile& work);
  TempFile(const std::filesystem::path& target, const Adopted& file);
  TempFile(const std::filesystem::path& target, Stage);
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // ".<name>.new" beside the target.
  static std::filesystem::path fixedPathFor(const std::filesystem::path& target);
  // Whether the file name `name` has the form of a stage of the file named `target` (letter case
  // aside): ".<target>.XXXXXX.stage", X a letter or digit.
  static bool isStageName(const std::string& name, const std::string& target);
  // The files beside `target` named as its stages, in no order.
  static std::vector<std::filesystem::path> stagesOf(const std::filesystem::path& target);
  // Whether the stage's writer is gone: no one holds its lock.
  static bool isDeadStage(const std::filesystem::path& stage);
  // Removes the stage through `ops` when its writer is gone, holding its lock meanwhile, so that
  // no writer ever takes a removed one for its own; a live stage is never touched. Failures of
  // the removal raise the mapped RunTimeError.
  static void removeIfDead(const std::filesystem::path& stage, FileOps& ops);

  const std::filesystem::path& path() const { return path_; }
  const std::filesystem::path& target() const { return target_; }
  // The open descriptor, -1 once closed or handed over.
  int fd() const { return fd_.get(); }
  const Descriptor& descriptor() const { return fd_; }
  // Whether the open file still stands under its name (nothing removed or replaced it).
  bool stillNamed() const;
  // Hands the open descriptor to a writer that closes it; the guard still removes the file.
  int releaseDescriptor();

  // Gives the new file the owner (where the process may) and the permission bits of the file it
  // replaces, so that a replacement keeps the access rights; nothing when there is none.
  void takeRightsOf(const std::filesystem::path& original);
  // The same, from the status of the file it replaces, already looked at.
  void takeRightsOf(const struct stat& original);

  // Writes all the bytes; failures raise the mapped RunTimeError.
  void write(std::string_view bytes);
  // Writes the bytes of the file `source`, copied in the kernel where it can be. A failure to read
  // `source` raises with its path; one to write, with the new file's.
  void copyFrom(const std::filesystem::path& source);
  // Flushes the file to the disk through `ops` and closes it.
  void syncAndClose(FileOps& ops);
  // Renames the file over the target and flushes the directory. The file is the target then.
  void commit(FileOps& ops);
  // Closes and removes the file through `ops`, raising its failure (the guard still removes it).
  void remove(FileOps& ops);
  // Closes and removes the file now (failures are ignored).
  void discard();
  // Closes the file and leaves it under its name: the guard no longer removes it.
  void keep();

 private:
  void closeQuietly();

  std::filesystem::path target_;
  std::filesystem::path path_;
  Descriptor fd_;
  bool owned_ = true;  // false once renamed over the target
};

}  // namespace glim
