#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/host_errors.h"
#include "config/config_record.h"
#include "files/host_path.h"
#include "files/transaction.h"

namespace glim {

// A problem with the files that ends a run: one line for the operator, naming the fix where
// there is one.
class GlimberFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A failure after which some files are new and some old, a put-back having failed too: the line
// names each. Exit status 4.
class GlimberPartlyDone : public GlimberFailure {
 public:
  using GlimberFailure::GlimberFailure;
};

// The failure of a transaction's commit: `what` ("cannot write ...: ..."), as a GlimberFailure
// followed by `nothingDone` when every file is old, as a GlimberPartlyDone naming each file new
// and old when not.
[[noreturn]] void raiseCommitFailure(const std::string& what, const TransactionFailed& failure,
                                     const std::string& nothingDone = "");

// The fix for a database whose separators or count are wrong.
inline constexpr char kCountAdvice[] = "count the messages with command 9 of glimcfg";

// What a run reads and writes, as the other two programs name them.
struct InstallationFiles {
  std::string installDir;
  std::string configPath;  // DOS-style, as the editor forms it
  std::string databasePath;
  std::filesystem::path databaseHostPath;
  std::filesystem::path configHostPath;
  std::filesystem::path workFileHostPath;  // TEMP.DAT, command 9's work file
  std::string destination;  // the directory of the bulletins, DOS-style or a host path
  std::filesystem::path colourPath;
  std::filesystem::path monoPath;
  DriveMap drives;  // what the DOS-style paths above are mapped with
  // What mapping each host path found at it, where it looked (host_path.h), for the checks that
  // resolve the files right after: they need not look again.
  std::optional<FileLook> databaseLook;
  std::optional<FileLook> configLook;
  std::optional<FileLook> workFileLook;
  std::optional<FileLook> colourLook;
  std::optional<FileLook> monoLook;
};

// Reads GLIMBER.CFG as version 5; a version-4 file, a missing, unreadable or damaged one raise
// GlimberFailure. A missing one is named with its directory and the way to make one there.
ConfigRecord readGlimberConfig(const std::string& configPath, const DriveMap& drives);

// The paths of a run for a record read from the installation `installDir`.
InstallationFiles installationFiles(const std::string& installDir, const ConfigRecord& record,
                                    const DriveMap& drives);

// The destination directory on the host; GlimberFailure when it does not exist.
std::filesystem::path destinationDirectory(const InstallationFiles& files);

}  // namespace glim
