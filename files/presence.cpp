/*
 * Tests for a name with lstat, so a dangling link counts as present; the two functions differ only
 * in how they treat errors.
 */
#include "files/presence.h"

#include <sys/stat.h>

#include <cerrno>

#include "base/host_errors.h"

namespace glim {

bool isPresent(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) return true;
  if (errno != ENOENT) raiseHostError(errno, path);
  return false;
}

bool isPresentQuietly(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace glim
