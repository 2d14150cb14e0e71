#include "files/same_file.h"

#include <sys/stat.h>

#include <system_error>

#include "base/ascii.h"
#include "files/replace_file.h"
#include "files/temp_file.h"

namespace glim {
namespace {

// Two resolved names of one directory whose file names differ at most in letter case. The
// directories are compared as they are: an existing one is already the host's own name.
bool sameName(const std::filesystem::path& a, const std::filesystem::path& b) {
  return a.parent_path() == b.parent_path() &&
         equalIgnoringAsciiCase(a.filename().string(), b.filename().string());
}

}  // namespace

std::filesystem::path resolvedFile(const std::filesystem::path& path) {
  const std::filesystem::path file = followLinks(path);
  std::filesystem::path directory = file.parent_path();
  if (directory.empty()) directory = ".";
  std::error_code ec;
  std::filesystem::path real = std::filesystem::canonical(directory, ec);
  if (ec) {
    // A directory that does not exist (yet): its name as it stands.
    real = std::filesystem::absolute(directory, ec).lexically_normal();
    if (ec) real = directory.lexically_normal();
  }
  return real / file.filename();
}

bool isSameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  const std::filesystem::path fileA = resolvedFile(a);
  const std::filesystem::path fileB = resolvedFile(b);
  struct stat stA {};
  struct stat stB {};
  if (::stat(fileA.c_str(), &stA) == 0 && ::stat(fileB.c_str(), &stB) == 0 &&
      stA.st_dev == stB.st_dev && stA.st_ino == stB.st_ino) {
    return true;
  }
  return sameName(fileA, fileB);
}

bool isTempFileOf(const std::filesystem::path& path, const std::filesystem::path& target) {
  return sameName(resolvedFile(path), TempFile::fixedPathFor(resolvedFile(target)));
}

}  // namespace glim
