#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/glimber_io.h"

namespace glim {

// One board of the packaged service: glimber@BOARD.service with the environment of
// <etc>/glimber/BOARD.conf.
struct ServiceBoard {
  std::string board;
  std::filesystem::path conf;
  std::string unit;                                // "glimber@board.service"
  std::map<std::string, std::string> environment;  // as systemd reads the file
  std::string user;  // User= of the unit or of its drop-ins, the last one that says
  // ProtectSystem=strict: the unit may write only its ReadWritePaths=, those of the unit and its
  // drop-ins in the order systemd reads them.
  bool readOnlySystem = false;
  std::vector<std::filesystem::path> writablePaths;
};

// The ReadWritePaths= of a unit file or drop-in, appended to `paths` in order: the words after
// each "ReadWritePaths=", without a leading "-" or "+"; an empty assignment clears the list.
void addReadWritePaths(std::string_view unitText, std::vector<std::filesystem::path>& paths);

// The host path that a GLM or destinationPath text comes to under the unit, by the drive mapping
// of the board's `environment` alone (GLM_DRIVE_<letter>), letter case as written; a path neither
// absolute nor on a drive is relative to the unit's working directory, "/". None for a drive
// without its mapping.
std::optional<std::filesystem::path> unitHostPath(
    std::string_view text, const std::map<std::string, std::string>& environment);

// An environment file as systemd reads it: KEY=VALUE lines, whitespace around the key and before
// the value dropped, and trailing blanks of an unquoted value; '...' literal, "..." taking a
// backslash before " \ ` $ only, a backslash outside quotes taking the next character (a line
// end: the line goes on); "#" and ";" begin a comment line. A later assignment wins.
std::map<std::string, std::string> parseEnvironmentText(std::string_view text);
std::map<std::string, std::string> readEnvironmentFile(const std::filesystem::path& file);

// The board whose GLM (through its own GLM_DRIVE_<letter>) is the directory `installation`;
// none when no board names it. Files that cannot be read are passed over.
std::optional<ServiceBoard> boardNaming(const std::filesystem::path& installation,
                                        const ServicePlaces& places);

}  // namespace glim
