#pragma once

#include <cstdint>
#include <string>

namespace glim {

// The settings of GLIMBER.CFG, in file order. Texts are CP437 byte strings holding exactly the
// bytes of their line.
struct ConfigRecord {
  std::string colorOutputFile;
  std::string monoOutputFile;
  std::string destinationPath;
  std::string databaseFile;
  std::string prefaceText;
  std::string displayOptions;
  std::int16_t leadingBlankLines = 0;
  std::int16_t trailingBlankLines = 0;
  std::int16_t retrievalMode = 0;
  std::int16_t messageCount = 0;
  std::int16_t nextMessage = 0;
  bool operator==(const ConfigRecord&) const = default;
};

// GLM with a trailing backslash, or empty (the current directory). Reads the environment.
std::string findInstallDir();

// The DOS-style path texts are mapped onto the host only to open a file (see host_path.h).
ConfigRecord readConfig(const std::string& path);
ConfigRecord readVersion4Config(const std::string& path);
// Replaces the file as a whole: the old file stays intact if anything fails.
void writeConfig(const std::string& path, const ConfigRecord& record);

}  // namespace glim
