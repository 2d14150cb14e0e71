#include "files/temp_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/host_errors.h"

namespace glim {
namespace {

int openRetrying(const std::filesystem::path& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// A unique name beside the target, for when another process holds the fixed one.
int createUnique(const std::filesystem::path& target, std::filesystem::path& path) {
  std::string name = (target.parent_path() /
                      std::string(".").append(target.filename().string()).append(".XXXXXX.new"));
  int fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
  if (fd < 0) raiseHostError(errno, name);
  path = name;
  // mkostemp creates the file for its owner only; a new file gets the usual bits.
  mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(fd, 0666 & ~mask) != 0) {
    int err = errno;
    ::close(fd);
    ::unlink(path.c_str());
    raiseHostError(err, path);
  }
  return fd;
}

}  // namespace

bool claimNewFile(const std::filesystem::path& path) {
  const int fd = openRetrying(path, O_WRONLY | O_CREAT | O_EXCL);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    raiseHostError(errno, path);
  }
  ::close(fd);
  return true;
}

std::filesystem::path TempFile::fixedPathFor(const std::filesystem::path& target) {
  return target.parent_path() / std::string(".").append(target.filename().string()).append(".new");
}

TempFile::TempFile(const std::filesystem::path& target) : target_(target) {
  std::filesystem::path fixed = fixedPathFor(target);
  // What a run cut short left behind; if it cannot go, the exclusive create says why.
  ::unlink(fixed.c_str());
  int fd = openRetrying(fixed, O_WRONLY | O_CREAT | O_EXCL);
  if (fd >= 0) {
    path_ = fixed;
  } else if (errno == EEXIST) {
    fd = createUnique(target, path_);
  } else {
    raiseHostError(errno, fixed);
  }
  fd_ = fd;
}

TempFile::TempFile(const std::filesystem::path& target, const WorkFile& work) : target_(target) {
  // An old work file goes and a new one is created exclusively: a link planted under the name
  // (to GLIMBER.CFG, say) is never written through, nor a second name of another file emptied.
  if (::unlink(work.path.c_str()) != 0 && errno != ENOENT) raiseHostError(errno, work.path);
  int fd = openRetrying(work.path, O_WRONLY | O_CREAT | O_EXCL);
  if (fd < 0) raiseHostError(errno, work.path);
  path_ = work.path;
  fd_ = fd;
}

TempFile::~TempFile() { discard(); }

void TempFile::takeRightsOf(const std::filesystem::path& original) {
  struct stat old {};
  if (::stat(original.c_str(), &old) != 0) return;
  // Keep the owner where we may (root saving an operator's file), then the mode bits.
  if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
    [[maybe_unused]] int ignored = ::chown(path_.c_str(), old.st_uid, old.st_gid);
  }
  if (::chmod(path_.c_str(), old.st_mode & 07777) != 0) raiseHostError(errno, path_);
}

int TempFile::releaseDescriptor() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

void TempFile::write(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      raiseHostError(errno, path_);
    }
    done += static_cast<std::size_t>(n);
  }
}

void TempFile::syncAndClose(FileOps& ops) {
  if (fd_ < 0) return;
  ops.syncFile(fd_);
  int fd = releaseDescriptor();
  if (::close(fd) != 0 && errno != EINTR) raiseHostError(errno, path_);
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

void TempFile::closeQuietly() {
  if (fd_ >= 0) ::close(releaseDescriptor());
}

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
