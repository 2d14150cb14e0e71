#include "config/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/host_errors.h"
#include "base/run_time_error.h"
#include "config/temp_file.h"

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
    // A relative link counts from the directory that holds it: /a/link pointing to b/c leads to
    // /a/b/c.
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  // Forty links without an end are taken as a loop.
  raiseHostError(ELOOP, path);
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

  TempFile temp(target);
  temp.write(contents);
  if (exists) {
    // Keep the owner where we may (root saving an operator's file), then the mode bits.
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
      [[maybe_unused]] int ignored = ::fchown(temp.fd(), old.st_uid, old.st_gid);
    }
    if (::fchmod(temp.fd(), old.st_mode & 07777) != 0) raiseHostError(errno, temp.path());
  }
  temp.syncAndClose(ops);
  temp.commit(ops);
}

}  // namespace glim
