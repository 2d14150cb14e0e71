/*
 * Tests a directory for write access and raises a host error when the errno is EROFS, and words
 * the matching hint.
 */
#include "store/sandbox_paths.h"

#include <unistd.h>

#include <cerrno>

#include "base/host_errors.h"

namespace glim {

void refuseReadOnlyFileSystem(const std::filesystem::path& directory) {
  // errno is read only after access() has failed; on success it could hold an older error, so 0 is
  // passed instead.
  refuseReadOnlyFileSystem(directory, ::access(directory.c_str(), W_OK) == 0 ? 0 : errno);
}

void refuseReadOnlyFileSystem(const std::filesystem::path& directory, int accessErrno) {
  if (accessErrno == EROFS) raiseHostError(EROFS, directory);
}

std::string readOnlyHint(const std::filesystem::path& path) {
  return std::string("the file system is read-only there; glimber@.service may write only below ") +
         kUnitWritablePath + ": for a board elsewhere add ReadWritePaths=" + path.string() +
         " in a drop-in (systemctl edit glimber@BOARD)";
}

}  // namespace glim
