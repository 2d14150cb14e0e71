#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What glimber knows of the sandbox of glimber@.service: the file system is read-only but its
// ReadWritePaths=, and a board's environment is /etc/glimber/BOARD.conf.

namespace glim {

// The unit's own ReadWritePaths= (drop-ins may add more).
inline constexpr char kUnitWritablePath[] = "/srv/bbs";

// Where the units' environment files and drop-ins lie, for --check; tests name scratch ones.
struct UnitDirectories {
  std::filesystem::path environments = "/etc/glimber";  // BOARD.conf for glimber@BOARD
  std::filesystem::path systemd = "/etc/systemd/system";
};

using UnitEnvironment = std::map<std::string, std::string>;

// The assignments of a systemd environment file, read as systemd reads one: KEY=VALUE lines,
// blanks around the key and before the value dropped, '...' literal, "..." with \ before
// " \ ` $, a backslash outside quotes keeping the next character (a line end: the line goes on),
// an unquoted value's trailing blanks dropped, # and ; lines comments. A later key wins.
UnitEnvironment parseEnvironmentFile(std::string_view text);

// The ReadWritePaths= of a unit file or drop-in, appended to `paths` in order: the words after
// each "ReadWritePaths=", without a leading "-" or "+"; an empty assignment clears the list.
void addReadWritePaths(std::string_view unitText, std::vector<std::filesystem::path>& paths);

// The host path that a GLM or destinationPath text comes to under the unit, by the drive
// mapping of `environment` alone (GLM_DRIVE_<letter>), letter case as written; a path neither
// absolute nor on a drive is relative to the unit's working directory, "/". Nothing for a drive
// that has no mapping.
std::optional<std::filesystem::path> unitHostPath(std::string_view text,
                                                  const UnitEnvironment& environment);

// Whether the absolute `path` is one of `writable` or lies below one.
bool isWritableUnder(const std::filesystem::path& path,
                     const std::vector<std::filesystem::path>& writable);

// One path the board's run writes: what it is ("GLM", "GLM_DRIVE_C", "the destination") and
// where, resolved as the unit's mounts see it.
struct BoardPath {
  std::string what;
  std::filesystem::path path;
};

// The notes for each of `paths` outside `writable`, for the board of `environmentFile`
// (/etc/glimber/BOARD.conf), with the drop-in that lets the unit write there.
std::vector<std::string> sandboxNotes(const std::filesystem::path& environmentFile,
                                      const std::vector<BoardPath>& paths,
                                      const std::vector<std::filesystem::path>& writable);

// The notes of --check for the installation `installDir` (as findInstallDir gives it): for each
// BOARD.conf under `directories` whose GLM comes to this installation, its GLM, GLM_DRIVE_*
// targets and destination that lie outside the unit's ReadWritePaths (its drop-ins' included).
std::vector<std::string> unitSandboxNotes(const UnitDirectories& directories,
                                          const std::string& installDir);

// Raises the host's error EROFS for a `directory` whose file system is mounted read-only, as the
// sandbox mounts everything outside its ReadWritePaths=, before anything is written.
void refuseReadOnlyFileSystem(const std::filesystem::path& directory);

// The hint for a write that the file system refused as read-only (EROFS) at `path`.
std::string readOnlyHint(const std::filesystem::path& path);

}  // namespace glim
