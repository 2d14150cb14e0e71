#include "files/temp_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "base/host_errors.h"

namespace glim {
namespace {

// A unique name beside the target, for when another process holds the fixed one.
Descriptor createUnique(const std::filesystem::path& target, std::filesystem::path& path) {
  std::string name = (target.parent_path() /
                      std::string(".").append(target.filename().string()).append(".XXXXXX.new"));
  Descriptor fd(::mkostemps(name.data(), 4, O_CLOEXEC));
  if (!fd.valid()) raiseHostError(errno, name);
  path = name;
  // mkostemp creates the file for its owner only; a new file gets the usual bits.
  mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(fd.get(), 0666 & ~mask) != 0) {
    int err = errno;
    fd.close();
    ::unlink(path.c_str());
    raiseHostError(err, path);
  }
  return fd;
}

constexpr char kStageEnd[] = ".stage";
constexpr std::size_t kStageRandom = 6;

int lockFile(int fd, int operation) {
  return retryInterrupted([&] { return ::flock(fd, operation); });
}

bool sameInode(int fd, const std::filesystem::path& path) {
  struct stat open {};
  struct stat named {};
  return ::fstat(fd, &open) == 0 && open.st_nlink > 0 && ::lstat(path.c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

}  // namespace

bool TempFile::isStageName(const std::string& name, const std::string& target) {
  const std::size_t head = target.size() + 2;  // "." target "."
  if (name.size() != head + kStageRandom + sizeof kStageEnd - 1 || name[0] != '.' ||
      name[head - 1] != '.' || !equalIgnoringAsciiCase(name.substr(1, target.size()), target) ||
      !equalIgnoringAsciiCase(name.substr(head + kStageRandom), kStageEnd)) {
    return false;
  }
  for (std::size_t i = head; i < head + kStageRandom; ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

std::vector<std::filesystem::path> TempFile::stagesOf(const std::filesystem::path& target) {
  std::filesystem::path directory = target.parent_path();
  if (directory.empty()) directory = ".";
  const std::string targetName = target.filename().string();
  std::vector<std::filesystem::path> stages;
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) return stages;
  while (const dirent* entry = ::readdir(listing)) {
    if (isStageName(entry->d_name, targetName)) stages.push_back(directory / entry->d_name);
  }
  ::closedir(listing);
  return stages;
}

namespace {

// Runs `dead` with the stage locked when its writer is gone; false when it lives or cannot be
// looked at (gone meanwhile, not a file).
bool withDeadStage(const std::filesystem::path& stage, const std::function<void()>& dead) {
  const Descriptor file = Descriptor::tryOpen(stage, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (!file.valid()) return false;
  const int fd = file.get();
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (lockFile(fd, LOCK_EX | LOCK_NB) != 0 || !sameInode(fd, stage)) return false;
  dead();
  return true;
}

}  // namespace

bool TempFile::isDeadStage(const std::filesystem::path& stage) {
  return withDeadStage(stage, [] {});
}

void TempFile::removeIfDead(const std::filesystem::path& stage, FileOps& ops) {
  withDeadStage(stage, [&] { ops.remove(stage); });
}

bool claimNewFile(const std::filesystem::path& path) {
  const Descriptor fd = Descriptor::tryOpen(path, O_WRONLY | O_CREAT | O_EXCL);
  if (fd.valid()) return true;
  if (errno == EEXIST) return false;
  raiseHostError(errno, path);
}

std::filesystem::path TempFile::fixedPathFor(const std::filesystem::path& target) {
  return target.parent_path() / std::string(".").append(target.filename().string()).append(".new");
}

TempFile::TempFile(const std::filesystem::path& target) : target_(target) {
  std::filesystem::path fixed = fixedPathFor(target);
  // What a run cut short left behind; if it cannot go, the exclusive create says why.
  ::unlink(fixed.c_str());
  Descriptor fd = Descriptor::tryOpen(fixed, O_WRONLY | O_CREAT | O_EXCL);
  if (fd.valid()) {
    path_ = fixed;
  } else if (errno == EEXIST) {
    fd = createUnique(target, path_);
  } else {
    raiseHostError(errno, fixed);
  }
  fd_ = std::move(fd);
}

TempFile::TempFile(const std::filesystem::path& target, const WorkFile& work) : target_(target) {
  // An old work file goes and a new one is created exclusively: a link planted under the name
  // (to GLIMBER.CFG, say) is never written through, nor a second name of another file emptied.
  if (::unlink(work.path.c_str()) != 0 && errno != ENOENT) raiseHostError(errno, work.path);
  fd_ = Descriptor::open(work.path, O_WRONLY | O_CREAT | O_EXCL);
  path_ = work.path;
}

TempFile::TempFile(const std::filesystem::path& target, Stage) : target_(target) {
  for (;;) {
    std::string name =
        (target.parent_path() /
         std::string(".").append(target.filename().string()).append(".XXXXXX").append(kStageEnd))
            .string();
    Descriptor fd(::mkostemps(name.data(), sizeof kStageEnd - 1, O_CLOEXEC));
    if (!fd.valid()) raiseHostError(errno, name);
    if (lockFile(fd.get(), LOCK_EX) != 0) {
      const int err = errno;
      fd.close();
      ::unlink(name.c_str());
      raiseHostError(err, name);
    }
    // A settler that found the new file before its lock may have removed it: then it is made
    // anew. One that finds it after sees it locked.
    if (!sameInode(fd.get(), name)) continue;
    // mkostemp creates the file for its owner only; a new file gets the usual bits.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd.get(), 0666 & ~mask);
    path_ = name;
    fd_ = std::move(fd);
    return;
  }
}

TempFile::TempFile(const std::filesystem::path& target, const Adopted& file)
    : target_(target), path_(file.path) {}

TempFile::~TempFile() { discard(); }

void TempFile::takeRightsOf(const std::filesystem::path& original) {
  struct stat old {};
  if (::stat(original.c_str(), &old) == 0) takeRightsOf(old);
}

void TempFile::takeRightsOf(const struct stat& old) {
  // Keep the owner where we may (root saving an operator's file), then the mode bits.
  if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
    [[maybe_unused]] int ignored = ::chown(path_.c_str(), old.st_uid, old.st_gid);
  }
  if (::chmod(path_.c_str(), old.st_mode & 07777) != 0) raiseHostError(errno, path_);
}

bool TempFile::stillNamed() const { return fd_.valid() && sameInode(fd_.get(), path_); }

int TempFile::releaseDescriptor() { return fd_.release(); }

void TempFile::write(std::string_view bytes) {
  if (const int err = fd_.writeAll(bytes)) raiseHostError(err, path_);
}

void TempFile::copyFrom(const std::filesystem::path& source) {
  const Descriptor from = Descriptor::open(source, O_RDONLY);
  bool inKernel = true;
  std::string chunk;
  for (;;) {
    ssize_t n = -1;
    if (inKernel) {
      n = retryInterrupted(
          [&] { return ::copy_file_range(from.get(), nullptr, fd_.get(), nullptr, 1 << 20, 0); });
      if (n < 0 && errno != EIO && errno != ENOSPC) {
        // Where the kernel cannot copy between these files, the bytes go through here.
        inKernel = false;
        continue;
      }
    } else {
      chunk.resize(1 << 16);
      n = from.read(chunk.data(), chunk.size());
      if (n > 0) write(std::string_view(chunk.data(), static_cast<std::size_t>(n)));
    }
    if (n < 0) raiseHostError(errno, inKernel ? path_ : source);
    if (n == 0) break;
  }
}

void TempFile::syncAndClose(FileOps& ops) {
  if (!fd_.valid()) return;
  ops.syncFile(fd_.get());
  if (const int err = fd_.close()) raiseHostError(err, path_);
}

void TempFile::commit(FileOps& ops) {
  closeQuietly();
  ops.rename(path_, target_);
  owned_ = false;
  std::filesystem::path directory = target_.parent_path();
  ops.syncDirectory(directory.empty() ? std::filesystem::path(".") : directory);
}

void TempFile::remove(FileOps& ops) {
  closeQuietly();
  ops.remove(path_);
  owned_ = false;
}

void TempFile::closeQuietly() { fd_.close(); }

void TempFile::keep() {
  closeQuietly();
  owned_ = false;
}

void TempFile::discard() {
  closeQuietly();
  if (owned_ && !path_.empty()) ::unlink(path_.c_str());
  owned_ = false;
}

}  // namespace glim
