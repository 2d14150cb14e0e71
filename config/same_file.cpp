/*
 * Tells whether two paths mean one file, or whether one is the temporary file of another, by
 * resolving both first so that links and relative names do not matter.
 */
#include "config/same_file.h"

#include <sys/stat.h>

#include <system_error>

#include "base/ascii.h"
#include "config/replace_file.h"
#include "config/temp_file.h"

namespace glim {
namespace {

bool equalIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upperCaseAscii(a[i]) != upperCaseAscii(b[i])) return false;
  }
  return true;
}

}  // namespace

std::filesystem::path resolvedFile(const std::filesystem::path& path) {
  // Links are followed first, as the directory that counts is the one the last link leads into.
  // Only that directory is made canonical, since the file itself need not exist.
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
  // Device and inode also match hard links under different names. Otherwise the names decide, so
  // "A.CFG" and "a.cfg" in one directory count as one file even if both exist.
  if (::stat(fileA.c_str(), &stA) == 0 && ::stat(fileB.c_str(), &stB) == 0 &&
      stA.st_dev == stB.st_dev && stA.st_ino == stB.st_ino) {
    return true;
  }
  return equalIgnoringCase(fileA.string(), fileB.string());
}

bool isTempFileOf(const std::filesystem::path& path, const std::filesystem::path& target) {
  return equalIgnoringCase(resolvedFile(path).string(),
                           TempFile::fixedPathFor(resolvedFile(target)).string());
}

}  // namespace glim
