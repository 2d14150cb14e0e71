#pragma once

#include <filesystem>
#include <string>

// What every part of glimber knows of the sandbox of glimber@.service: the file system is
// read-only but its ReadWritePaths=.

namespace glim {

// The unit's own ReadWritePaths= (drop-ins may add more).
inline constexpr char kUnitWritablePath[] = "/srv/bbs";

// Raises the host's error EROFS for a `directory` whose file system is mounted read-only, as the
// sandbox mounts everything outside its ReadWritePaths=, before anything is written.
void refuseReadOnlyFileSystem(const std::filesystem::path& directory);
// The same, with the errno that asking to write in `directory` gave already (0: it may).
void refuseReadOnlyFileSystem(const std::filesystem::path& directory, int accessErrno);

// The hint for a write that the file system refused as read-only (EROFS) at `path`.
std::string readOnlyHint(const std::filesystem::path& path);

}  // namespace glim
