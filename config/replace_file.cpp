#include "config/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>

#include "base/host_errors.h"
#include "base/run_time_error.h"

namespace glim {
namespace {

// The file a chain of symbolic links ends at (which need not exist yet).
std::filesystem::path followLinks(std::filesystem::path path) {
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::error_code ec;
    std::filesystem::path target = std::filesystem::read_symlink(path, ec);
    if (ec) raiseHostError(ec.value(), path);
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  raiseHostError(ELOOP, path);
}

// Removes the temporary file unless the rename has taken it.
class TempFile {
 public:
  TempFile() = default;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    if (fd >= 0) ::close(fd);
    if (!path.empty()) ::unlink(path.c_str());
  }
  std::filesystem::path path;
  int fd = -1;
};

void createTemp(TempFile& temp, const std::filesystem::path& target) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(random()));
    std::filesystem::path candidate =
        target.parent_path() / ("." + target.filename().string() + suffix + ".new");
    int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      temp.fd = fd;
      temp.path = candidate;
      return;
    }
    if (errno != EEXIST) raiseHostError(errno, candidate);
  }
  raiseHostError(EEXIST, target);
}

}  // namespace

void replaceFile(const std::filesystem::path& hostPath, std::string_view contents, FileOps& ops) {
  std::filesystem::path target = followLinks(hostPath);

  struct stat old {};
  bool exists = ::stat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) raiseHostError(errno, target);
  if (exists) {
    if (S_ISDIR(old.st_mode)) raiseHostError(EISDIR, target);
    // No write bit at all is a read-only file; root would otherwise write it anyway.
    if ((old.st_mode & 0222) == 0) throw RunTimeError(kPermissionDenied);
    if (::access(target.c_str(), W_OK) != 0) raiseHostError(errno, target);
  }

  TempFile temp;
  createTemp(temp, target);

  std::size_t done = 0;
  while (done < contents.size()) {
    ssize_t n = ::write(temp.fd, contents.data() + done, contents.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      raiseHostError(errno, temp.path);
    }
    done += static_cast<std::size_t>(n);
  }
  if (exists) {
    // Keep the owner where we may (root saving an operator's file), then the mode bits.
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
      [[maybe_unused]] int ignored = ::fchown(temp.fd, old.st_uid, old.st_gid);
    }
    if (::fchmod(temp.fd, old.st_mode & 07777) != 0) raiseHostError(errno, temp.path);
  }
  ops.syncFile(temp.fd);
  int fd = temp.fd;
  temp.fd = -1;
  if (::close(fd) != 0) raiseHostError(errno, temp.path);

  ops.rename(temp.path, target);
  temp.path.clear();  // it is the file now
  ops.syncDirectory(target.parent_path());
}

}  // namespace glim
