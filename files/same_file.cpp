/*
 * Tells whether two names lead to one file, and whether one is the temporary file of the other's
 * replacement. The path versions look at the disk on each call; the ResolvedFile versions compare
 * what resolveFiles gathered beforehand, so a whole set can be compared without new looks. Both
 * follow links first. Sameness is settled by device and inode, or else by directory and file name
 * without letter case, which also works for files that do not exist yet.
 */
#include "files/same_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "base/ascii.h"
#include "base/run_time_error.h"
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

// The directory of a file made absolute and free of links.
std::filesystem::path realDirectory(const std::filesystem::path& file) {
  std::filesystem::path directory = file.parent_path();
  // A bare file name has an empty parent path, which canonical would fail on; the current
  // directory is meant.
  if (directory.empty()) directory = ".";
  std::error_code ec;
  std::filesystem::path real = std::filesystem::canonical(directory, ec);
  if (ec) {
    // A directory that does not exist (yet): its name as it stands.
    real = std::filesystem::absolute(directory, ec).lexically_normal();
    if (ec) real = directory.lexically_normal();
  }
  return real;
}

}  // namespace

std::filesystem::path resolvedFile(const std::filesystem::path& path) {
  const std::filesystem::path file = followLinks(path);
  // Only the directory goes through canonical: the file itself may not exist yet, and followLinks
  // has dealt with its links.
  return realDirectory(file) / file.filename();
}

bool isSameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  const std::filesystem::path fileA = resolvedFile(a);
  const std::filesystem::path fileB = resolvedFile(b);
  struct stat stA {};
  struct stat stB {};
  // Finds hard links, whose names may have nothing in common. If either file is missing, only the
  // names can decide.
  if (::stat(fileA.c_str(), &stA) == 0 && ::stat(fileB.c_str(), &stB) == 0 &&
      stA.st_dev == stB.st_dev && stA.st_ino == stB.st_ino) {
    return true;
  }
  // Reached for two existing files as well: "a.txt" and "A.TXT" in one directory count as the same
  // even where the host keeps them apart.
  return sameName(fileA, fileB);
}

bool isTempFileOf(const std::filesystem::path& path, const std::filesystem::path& target) {
  // The target is resolved before the name is built, since the temporary file stands where the
  // link ends: for a link to /data/real.txt it is /data/.real.txt.new.
  return sameName(resolvedFile(path), TempFile::fixedPathFor(resolvedFile(target)));
}

std::vector<ResolvedFile> resolveFiles(const std::vector<std::filesystem::path>& paths,
                                       const std::vector<std::optional<FileLook>>& looks) {
  std::vector<ResolvedFile> files;
  for (std::size_t at = 0; at < paths.size(); ++at) {
    const std::filesystem::path& path = paths[at];
    ResolvedFile file;
    file.named = path;
    try {
      // `looks` may be shorter than `paths`; a name without an entry is looked at here.
      const std::optional<FileLook>& look = at < looks.size() ? looks[at] : std::nullopt;
      if (look && (look->lookErrno != 0 || !S_ISLNK(look->status.st_mode))) {
        // No link: the file is where it is named, as the look found it.
        file.target = path;
        file.status = look->status;
        file.statErrno = look->lookErrno;
      } else {
        file.target = followLinks(path, file.status, file.statErrno);
      }
    } catch (const RunTimeError& error) {
      // The failure is kept in the entry instead of raised, so that results stay in step with
      // `paths`, index by index.
      file.linkCode = error.code();
      files.push_back(std::move(file));
      continue;
    }
    std::filesystem::path directory = file.target.parent_path();
    if (directory.empty()) directory = ".";
    // Directories are matched by spelling, so "a/x" and "./a/y" cost two looks, but both get the
    // same device and inode.
    const auto known = std::find_if(files.begin(), files.end(), [&](const ResolvedFile& other) {
      return other.linkCode == 0 && other.target.parent_path() == file.target.parent_path();
    });
    if (known != files.end()) {
      file.directoryExists = known->directoryExists;
      file.directoryDevice = known->directoryDevice;
      file.directoryInode = known->directoryInode;
      file.directoryName = known->directoryName;
    } else {
      struct stat st {};
      if (::stat(directory.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        file.directoryExists = true;
        file.directoryDevice = st.st_dev;
        file.directoryInode = st.st_ino;
      } else {
        std::error_code ec;
        file.directoryName = std::filesystem::absolute(directory, ec).lexically_normal();
        if (ec) file.directoryName = directory.lexically_normal();
      }
    }
    files.push_back(std::move(file));
  }
  return files;
}

std::filesystem::path resolvedName(const ResolvedFile& file) {
  return realDirectory(file.target) / file.target.filename();
}

namespace {

// One directory, as the host tells it: by device and inode where both exist.
bool sameDirectory(const ResolvedFile& a, const ResolvedFile& b) {
  // A directory that exists cannot be one that does not, so the kinds of identity are never mixed.
  if (a.directoryExists != b.directoryExists) return false;
  if (a.directoryExists) {
    return a.directoryDevice == b.directoryDevice && a.directoryInode == b.directoryInode;
  }
  return a.directoryName == b.directoryName;
}

}  // namespace

bool isSameFile(const ResolvedFile& a, const ResolvedFile& b) {
  if (a.linkCode != 0 || b.linkCode != 0) return false;
  if (a.exists() && b.exists() && a.status.st_dev == b.status.st_dev &&
      a.status.st_ino == b.status.st_ino) {
    return true;
  }
  return sameDirectory(a, b) &&
         equalIgnoringAsciiCase(a.target.filename().string(), b.target.filename().string());
}

bool isTempFileOf(const ResolvedFile& path, const ResolvedFile& target) {
  if (path.linkCode != 0 || target.linkCode != 0) return false;
  return sameDirectory(path, target) &&
         equalIgnoringAsciiCase(path.target.filename().string(),
                                TempFile::fixedPathFor(target.target).filename().string());
}

}  // namespace glim
