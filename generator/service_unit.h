#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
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
};

// The environment file as systemd reads it: KEY=VALUE lines, "#" and ";" comments, a value in
// single or double quotes taken without them.
std::map<std::string, std::string> readEnvironmentFile(const std::filesystem::path& file);

// The board whose GLM (through its own GLM_DRIVE_<letter>) is the directory `installation`;
// none when no board names it. Files that cannot be read are passed over.
std::optional<ServiceBoard> boardNaming(const std::filesystem::path& installation,
                                        const ServicePlaces& places);

}  // namespace glim
