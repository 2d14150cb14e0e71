#pragma once

#include <filesystem>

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

}  // namespace glim
