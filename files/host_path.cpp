#include "files/host_path.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "base/ascii.h"
#include "base/run_time_error.h"

namespace glim {
namespace {

bool entryExists(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The name in `directory` that equals `name` but for letter case; the smallest such name when
// there are several; empty when there is none.
std::string findIgnoringCase(const std::filesystem::path& directory, const std::string& name) {
  std::error_code ec;
  std::filesystem::directory_iterator it(directory.empty() ? "." : directory, ec);
  std::string best;
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::string candidate = it->path().filename().string();
    if (equalIgnoringAsciiCase(candidate, name) && (best.empty() || candidate < best))
      best = candidate;
  }
  return best;
}

bool isSeparator(char c, bool hostStyle) { return c == '/' || (!hostStyle && c == '\\'); }

// How many of the parts make the longest beginning that exists as it is spelled: it needs no
// look-up of its components, one look for a file that is there, not one per directory on the
// way. `whole`: what the look at all the parts found.
std::size_t existingBeginning(const std::vector<std::filesystem::path>& parts, FileLook& whole) {
  std::size_t exact = parts.size();
  for (; exact > 0; --exact) {
    std::filesystem::path prefix;
    for (std::size_t i = 0; i < exact; ++i) prefix /= parts[i];
    struct stat st {};
    const bool there = ::lstat(prefix.c_str(), &st) == 0;
    if (exact == parts.size()) whole = {st, there ? 0 : errno};
    if (there) break;
  }
  return exact;
}

}  // namespace

bool isPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return c == '\\' || c == '/' || c == ':' || byte < 0x20 || byte == 0x7F;
  });
}

std::string UnmappedDrive::description() const {
  return std::string("drive ") + letter_ + ": has no GLM_DRIVE_" + letter_;
}

bool isHostStylePath(std::string_view text) {
  return text.find('/') != std::string_view::npos && text.find('\\') == std::string_view::npos;
}

std::string withDirectorySeparator(const std::string& directory) {
  if (directory.empty() || directory.back() == '\\' || directory.back() == '/') return directory;
  return directory + (isHostStylePath(directory) ? "/" : "\\");
}

std::filesystem::path resolveLetterCase(const std::filesystem::path& path) {
  std::optional<FileLook> look;
  return resolveLetterCase(path, look);
}

std::filesystem::path resolveLetterCase(const std::filesystem::path& path,
                                        std::optional<FileLook>& look) {
  look.reset();
  const std::vector<std::filesystem::path> parts(path.begin(), path.end());
  FileLook whole;
  const std::size_t exact = existingBeginning(parts, whole);
  if (!parts.empty() && exact == parts.size()) look = whole;
  std::filesystem::path result;
  bool lookUp = true;  // false once a component is missing: nothing below it exists
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::filesystem::path& part = parts[i];
    std::string name = part.string();
    if (i < exact || name.empty() || name == "/" || name == "." || name == ".." || !lookUp) {
      result /= part;
      continue;
    }
    std::filesystem::path exactName = result / part;
    // The first component past the exact beginning was looked for already.
    if (i > exact && entryExists(exactName)) {
      result = exactName;
      continue;
    }
    std::string found = findIgnoringCase(result, name);
    if (found.empty()) {
      lookUp = false;
      result = exactName;
      // The last name, missing by any letter case: what the look at it found stands.
      if (i == exact && i + 1 == parts.size()) look = whole;
    } else {
      result /= found;
    }
  }
  return result;
}

std::filesystem::path toHostDirectory(std::string_view dosDirectory, const DriveMap& drives) {
  return dosDirectory.empty() ? std::filesystem::path(".") : toHostPath(dosDirectory, drives);
}

std::filesystem::path toHostPath(std::string_view dosPath, const DriveMap& drives) {
  std::optional<FileLook> look;
  return toHostPath(dosPath, drives, look);
}

std::filesystem::path toHostPath(std::string_view dosPath, const DriveMap& drives,
                                 std::optional<FileLook>& look) {
  bool hostStyle = isHostStylePath(dosPath);
  std::string_view rest = dosPath;
  std::filesystem::path base;
  bool haveBase = false;
  if (rest.size() >= 2 && rest[1] == ':' &&
      ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
    char letter = upperCaseAscii(rest[0]);
    const auto drive = drives.find(letter);
    if (drive == drives.end() || drive->second.empty()) throw UnmappedDrive(letter);
    base = drive->second;
    haveBase = true;
    rest.remove_prefix(2);
  } else if (!rest.empty() && isSeparator(rest[0], hostStyle)) {
    base = "/";
    haveBase = true;
  }

  std::filesystem::path result = base;
  std::size_t i = 0;
  while (i < rest.size()) {
    std::size_t j = i;
    while (j < rest.size() && !isSeparator(rest[j], hostStyle)) ++j;
    if (j > i) result /= std::string(rest.substr(i, j - i));
    i = j + 1;
  }
  if (result.empty() && haveBase) result = base;
  return resolveLetterCase(result, look);
}

}  // namespace glim
