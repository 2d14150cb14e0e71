/*
 * Sets up a new installation in a directory that already exists: a settings file and a database
 * holding one message. Control runs from finding the directory, through the installation lock and
 * a check that neither file is there, to one transaction that takes both files and commits them.
 * Problems on the way are worded as GlimberFailure, which the outer handler reports and turns into
 * status 1.
 */
#include <sys/stat.h>

#include <optional>

#include "base/printable.h"
#include "base/run_time_error.h"
#include "config/config_record.h"
#include "files/host_path.h"
#include "files/presence.h"
#include "files/transaction.h"
#include "store/installation_files.h"
#include "store/store_commands.h"
#include "store/store_transaction.h"

namespace glim {
namespace {

// The sample installation's settings, built in: an installed package needs no documentation
// directory to start a board. The bulletins go into the installation directory.
ConfigRecord sampleSettings() {
  ConfigRecord record;
  record.colorOutputFile = "GLIMCLR.BBS";
  record.monoOutputFile = "GLIMMON.BBS";
  record.destinationPath = "";
  record.databaseFile = "GLIMBER.DAT";
  record.prefaceText = "Today's GLIMBER";
  record.displayOptions = "1136373740";
  record.leadingBlankLines = 1;
  record.trailingBlankLines = 1;
  record.retrievalMode = 0;
  // Must equal the number of separator lines in kGreeting: databaseProblems reports a database
  // whose count differs from this one.
  record.messageCount = 1;
  record.nextMessage = 1;
  return record;
}

// One message that callers may see on the first night.
constexpr char kGreeting[] =
    "@@001\r\n"
    "Welcome! This board has a new bulletin for you every day.\r\n"
    "Pull up a chair, read what is new and say hello in the chat.\r\n";

constexpr char kHowToAdd[] =
    "Add your own messages:\n"
    "  glimber --add                  type one message, end it with Ctrl-D\n"
    "  glimber --add FILE             one message from a text file\n"
    "  glimber --import FILE...       a fortune file (messages between % lines) or a\n"
    "                                 text with @@ lines before each message\n"
    "  glimber --import --replace FILE  those messages instead of the greeting\n"
    "  glimber --list                 one line per message\n"
    "Change the settings with glimcfg; glimber --check tells whether tonight's run works.\n";

}  // namespace

int runInit(GlimberIo& io) {
  const std::string installDir = findInstallDir(io.environment);
  const DriveMap& drives = io.environment.drives;
  // Only for messages; the paths below are built from installDir itself, which may be empty.
  const std::string shownDir = installDir.empty() ? std::string(".") : installDir;
  try {
    std::filesystem::path directory;
    try {
      // The outer handler takes GlimberFailure, so a mapping error is reworded as one here, naming
      // the directory.
      directory = toHostDirectory(installDir, drives);
    } catch (const RunTimeError& error) {
      throw GlimberFailure("the installation directory " + shownDir +
                           " cannot be found: " + describeError(error.code()) + "; check GLM");
    }
    struct stat st {};
    if (::stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      throw GlimberFailure("the installation directory " + shownDir +
                           " does not exist: make it first, or check GLM");
    }
    // Taken before the presence check, so that another run using the same lock cannot create the
    // files between the check and the commit. Declared at this level to last until the commit is
    // over.
    std::optional<InstallationLock> lock;
    lockInstallation(installDir, drives, lock);
    const ConfigRecord record = sampleSettings();
    // No separator is put between directory and name, so a non-empty installDir has to bring its
    // own.
    const std::filesystem::path config = toHostPath(installDir + "GLIMBER.CFG", drives);
    const std::filesystem::path database = toHostPath(installDir + record.databaseFile, drives);
    bool refused = false;
    for (const std::filesystem::path& file : {config, database}) {
      if (isPresentQuietly(file)) {
        reportLine(io, printable(file.string()) +
                           " already exists: --init changes nothing in an installation");
        // The loop goes on after the first hit, so that one run names both files when both exist.
        refused = true;
      }
    }
    if (refused) return 1;
    // The database first, as every change of the pair is made (half_done_pair.h).
    const std::string written = "the new installation in " + shownDir;
    FileTransaction transaction(io.files);
    try {
      transaction.replace(database, kGreeting);
      transaction.replace(config, configFileText(record));
    } catch (const RunTimeError& error) {
      throw GlimberFailure(cannotWriteText(written, error.code()));
    }
    try {
      transaction.commit();
    } catch (const TransactionFailed& failure) {
      // This call has to throw: if it returned, control would fall through to the success text
      // below. It gets the whole failure besides the worded message.
      raiseCommitFailure(cannotWriteText(written, failure.code()), failure);
    }
    // Printed only after the commit, so a failed run never announces an installation.
    io.out << "A new installation in " << printable(shownDir)
           << ": GLIMBER.CFG with the sample settings and GLIMBER.DAT with one greeting.\n"
           << kHowToAdd;
    return 0;
  } catch (const GlimberFailure& failure) {
    reportLine(io, printable(failure.what()));
    return 1;
  }
}

}  // namespace glim
