#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "store/glimber_io.h"

namespace glim {

// Whether the absolute `path` is one of `writable` or lies below one.
bool isWritableUnder(const std::filesystem::path& path,
                     const std::vector<std::filesystem::path>& writable);

// One path that a board's run writes: what it is ("GLM", "GLM_DRIVE_C", "the destination") and
// where, as the unit's mounts see it.
struct BoardPath {
  std::string what;
  std::filesystem::path path;
};

// A note for each of `paths` outside `writable`, for the board of `conf`
// (<etc>/glimber/BOARD.conf), with the drop-in that lets its unit write there.
std::vector<std::string> sandboxNotes(const std::filesystem::path& conf,
                                      const std::vector<BoardPath>& paths,
                                      const std::vector<std::filesystem::path>& writable);

// The notes of --check for the installation `installDir` (as findInstallDir gives it), when a
// board of the packaged service names it and its unit makes the system read-only: its GLM,
// GLM_DRIVE_* directories and destination that lie outside the ReadWritePaths= of its unit and
// drop-ins.
std::vector<std::string> unitSandboxNotes(const std::string& installDir, const DriveMap& drives,
                                          const ServicePlaces& places);

}  // namespace glim
