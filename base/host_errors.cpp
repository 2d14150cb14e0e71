/*
 * Turns an errno value into a run-time error code, and a code into words for a report. Several
 * errno values share one code, so raiseHostError keeps the errno and the path in the exception
 * beside it. For ENOENT alone the mapping asks the file system, at the time of the call, whether
 * the parent directory is there.
 */
#include "base/host_errors.h"

#include <sys/stat.h>

#include <cerrno>

#include "base/run_time_error.h"

namespace glim {
namespace {

bool parentDirectoryExists(const std::filesystem::path& path) {
  std::filesystem::path parent = path.parent_path();
  if (parent.empty()) return true;  // the current directory
  struct stat st {};
  // stat follows symbolic links, so a link to a directory counts; a parent that cannot be examined
  // counts as missing, which gives 76.
  return ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int runTimeCodeOf(int err, const std::filesystem::path& path) {
  switch (err) {
    case ENOENT:
      return parentDirectoryExists(path) ? kFileNotFound : kPathNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case ELOOP:         // a loop of symbolic links
    case ENAMETOOLONG:  // a name the host cannot take
    case EISDIR:
      return kPathFileAccessError;
    default:
      return kPathFileAccessError;
  }
}

std::string cannotWriteText(const std::string& what, int code) {
  return "cannot write " + what + ": " + describeError(code);
}

std::string describeError(int code) {
  std::string words;
  switch (code) {
    case kFileNotFound:
      words = "not found";
      break;
    case kPathNotFound:
      words = "path not found";
      break;
    case kPermissionDenied:
      words = "permission denied";
      break;
    case kDiskFull:
      words = "disk full";
      break;
    case kInputPastEnd:
      words = "ends too early";
      break;
    case kOverflow:
      words = "a number out of range";
      break;
    // Codes without words of their own land here: 75 gives "access error (error 75)".
    default:
      words = "access error";
      break;
  }
  return words + " (error " + std::to_string(code) + ")";
}

void raiseHostError(int err, const std::filesystem::path& path) {
  throw RunTimeError(runTimeCodeOf(err, path), path, err);
}

}  // namespace glim
