#include "files/file_ops.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/host_errors.h"

namespace glim {

void FileOps::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) raiseHostError(errno, to);
}

void FileOps::remove(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0) raiseHostError(errno, path);
}

void FileOps::link(const std::filesystem::path& existing, const std::filesystem::path& newName) {
  if (::link(existing.c_str(), newName.c_str()) != 0) raiseHostError(errno, newName);
}

bool linksRefused(int hostErrno) {
  return hostErrno == EPERM || hostErrno == EOPNOTSUPP || hostErrno == EMLINK ||
         hostErrno == ENOSYS;
}

void FileOps::syncFile(int fd) {
  // EINVAL: a file that cannot be synced (a pipe, a device); nothing is lost.
  if (::fsync(fd) != 0 && errno != EINVAL) raiseHostError(errno, {});
}

void FileOps::syncDirectory(const std::filesystem::path& directory) {
  std::filesystem::path dir = directory.empty() ? std::filesystem::path(".") : directory;
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) raiseHostError(errno, dir / ".");
  int err = 0;
  // Some file systems cannot sync a directory (EINVAL); the rename is still done.
  if (::fsync(fd) != 0 && errno != EINVAL) err = errno;
  ::close(fd);
  if (err != 0) raiseHostError(err, dir / ".");
}

FileOps& hostFileOps() {
  static FileOps ops;  // stateless
  return ops;
}

}  // namespace glim
