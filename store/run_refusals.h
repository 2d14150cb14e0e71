#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/run_time_error.h"
#include "config/config_record.h"
#include "files/same_file.h"
#include "store/installation_files.h"

namespace glim {

// What the run refuses and --check lists alike, in the same words: one line each, the fix
// named where there is one.

// Another program held the installation for longer than the lock's wait.
inline constexpr char kInstallationBusy[] =
    "the installation is busy (another glimber run, a glimcfg save or command 9)";

// The installation directory that the run's lock could not open (`error`, as the lock raised it).
std::string installationDirectoryProblem(const std::string& installDir, const RunTimeError& error);

// A messageCount below 1.
std::vector<std::string> messageCountProblems(const ConfigRecord& record);

// The database as its separator lines tell it: it cannot be read, holds no messages, a separator
// is not numbered in order, or it holds another number of messages than messageCount. The run
// refuses with these when it cannot find its message; --check lists them all.
std::vector<std::string> databaseProblems(const InstallationFiles& files,
                                          const ConfigRecord& record);
// The database that cannot be read, with the code of the error.
std::string unreadableDatabase(const InstallationFiles& files, int code);

// Blank lines outside 0-6 (a hand-edited file).
std::vector<std::string> blankLineProblems(const ConfigRecord& record);

// The five files of the installation, each looked at once, for the checks below: a run resolves
// them once and hands the same values to each check.
struct ResolvedInstallation {
  ResolvedFile colour;
  ResolvedFile mono;
  ResolvedFile database;
  ResolvedFile config;
  ResolvedFile workFile;
  std::optional<std::filesystem::path> destination;  // destinationDirectory; none when it fails
  int destinationAccess = 0;  // the errno of asking to write in the destination; 0: it may
  // The directory that the new GLIMBER.CFG is made in, and the errno of asking to write there.
  std::filesystem::path configDirectory;
  int configDirectoryAccess = 0;
};
ResolvedInstallation resolveInstallation(const InstallationFiles& files);

// Two files of the installation that are one file (after links, the drive mapping and letter
// case), or one that is another's temporary file: GLIMBER.CFG, the database, TEMP.DAT and the
// two bulletins. Each names the glimcfg command that renames the first of the pair.
std::vector<std::string> nameClashes(const InstallationFiles& files);
std::vector<std::string> nameClashes(const InstallationFiles& files,
                                     const ResolvedInstallation& resolved);

// A bulletin that cannot be replaced where its links end: a loop of links, a link into a
// directory that does not exist, something other than a file.
std::vector<std::string> bulletinProblems(const InstallationFiles& files);
std::vector<std::string> bulletinProblems(const InstallationFiles& files,
                                          const ResolvedInstallation& resolved);

// What stops a bulletin from being replaced where its links end: a read-only bulletin or one
// that cannot be written, one that cannot be read (the run keeps it to put back), a directory
// that the new file cannot be made in. A destination that does not exist is not looked at here.
std::vector<std::string> replacementProblems(const InstallationFiles& files);
std::vector<std::string> replacementProblems(const InstallationFiles& files,
                                             const ResolvedInstallation& resolved);

// What stops the run from saving nextMessage into GLIMBER.CFG, by way of a temporary file beside
// it: a read-only GLIMBER.CFG, an installation directory that cannot be written.
std::vector<std::string> configurationSaveProblems(const InstallationFiles& files);
std::vector<std::string> configurationSaveProblems(const InstallationFiles& files,
                                                   const ResolvedInstallation& resolved);

// "holds 1 message", "holds 3 messages".
std::string messagesText(int count);

}  // namespace glim
