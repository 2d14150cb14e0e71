#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "files/host_path.h"

namespace glim {

// The file that a name comes to on the host: symbolic links followed to the file that a
// replacement writes (which need not exist yet), in its directory made absolute and free of
// links. A loop of links raises RunTimeError with the mapped code.
std::filesystem::path resolvedFile(const std::filesystem::path& path);

// Whether two names are one file: the same file on the disk, or the same resolved name in one
// directory but for the ASCII letter case of the file name, as the programs look names up
// (host_path.h). Links are followed.
bool isSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// Whether `path` is the file that a replacement of `target` writes first and then renames
// (".<name>.new" beside the file the target's links end at), letter case aside.
bool isTempFileOf(const std::filesystem::path& path, const std::filesystem::path& target);

// One name looked at once, for the checks that compare the files of a run and look at each.
struct ResolvedFile {
  std::filesystem::path named;   // as the caller names it
  std::filesystem::path target;  // where its links end (followLinks)
  int linkCode = 0;       // the mapped code when the links loop or cannot be read; 0 when they end
  int statErrno = 0;      // what looking at `target` gave: 0 (something is there), ENOENT, ...
  struct stat status {};  // of `target`, when statErrno is 0
  // The directory of `target`: the device and inode of one that exists, else its name made
  // absolute, which is all there is to compare.
  bool directoryExists = false;
  dev_t directoryDevice = 0;
  ino_t directoryInode = 0;
  std::filesystem::path directoryName;

  bool exists() const { return linkCode == 0 && statErrno == 0; }
};

// Each name resolved once, in order; names in one directory share the one look at it. `looks`,
// where given, holds what toHostPath found at a name already, so that it is not looked at again.
std::vector<ResolvedFile> resolveFiles(const std::vector<std::filesystem::path>& paths,
                                       const std::vector<std::optional<FileLook>>& looks = {});

// resolvedFile of a resolved name, its directory freed of links only now (for the words of a
// report).
std::filesystem::path resolvedName(const ResolvedFile& file);

// isSameFile and isTempFileOf of resolved names; a name whose links fail is neither.
bool isSameFile(const ResolvedFile& a, const ResolvedFile& b);
bool isTempFileOf(const ResolvedFile& path, const ResolvedFile& target);

}  // namespace glim
