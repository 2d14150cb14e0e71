#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/environment.h"
#include "files/file_ops.h"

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

// GLM with a trailing backslash, or empty (the current directory).
// A GLM written as a host path ("/srv/bbs", see host_path.h) gets "/" instead; one that already
// ends in "\" or "/" is kept as it is.
std::string findInstallDir(const Environment& env);

// The DOS-style path texts are mapped onto the host only to open a file, with `drives` (see
// host_path.h); a host path needs none.
ConfigRecord readConfig(const std::string& path, const DriveMap& drives = {});
ConfigRecord readVersion4Config(const std::string& path, const DriveMap& drives = {});
// Whether a record that readVersion4Config read comes from a version-4 file. Read that way, a
// version-5 file has its database name where the preface stands, so the preface is checked for
// ".DAT" (upper case only, as the name is written) on purpose; and its first number is the
// display options, far more than a blank-line count of at most 6.
bool isVersion4(const ConfigRecord& readAsVersion4);
// Whether a record that readConfig read from `path` is a version-5 one, as glimber takes it: its
// displayOptions is ten digits and the file does not read as version 4. A version-4 file with a
// line too many reads as version 5 one line off, and fails here.
bool readsAsVersion5(const std::string& path, const ConfigRecord& readAsVersion5,
                     const DriveMap& drives);
// readConfig and readsAsVersion5 of a file mapped onto the host already, its name not looked up
// again.
ConfigRecord readConfigAt(const std::filesystem::path& hostPath);
bool readsAsVersion5At(const std::filesystem::path& hostPath, const ConfigRecord& readAsVersion5);
// Replaces the file as a whole: the old file stays intact if anything fails (replace_file.h).
// `ops` lets a test make one step of the replacement fail.
void writeConfig(const std::string& path, const ConfigRecord& record, FileOps& ops = hostFileOps(),
                 const DriveMap& drives = {});

// The eleven lines of the version-5 layout, as writeConfig writes them.
std::string configFileText(const ConfigRecord& record);

}  // namespace glim
