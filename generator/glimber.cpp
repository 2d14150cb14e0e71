#include "generator/glimber.h"

#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <new>

#include "base/cp437.h"
#include "base/printable.h"
#include "base/program_texts.h"
#include "base/run_time_error.h"
#include "bulletin/bulletin_text.h"
#include "bulletin/frame.h"
#include "bulletin/message_scan.h"
#include "config/config_record.h"
#include "config/display_options.h"
#include "files/host_path.h"
#include "files/installation_lock.h"
#include "files/replace_file.h"
#include "files/temp_file.h"
#include "files/transaction.h"
#include "generator/bulletin_cat.h"
#include "generator/check.h"
#include "generator/command_line.h"
#include "generator/message_choice.h"
#include "messages/message_database.h"
#include "messages/message_store.h"
#include "store/installation_files.h"
#include "store/run_refusals.h"
#include "store/sandbox_paths.h"
#include "store/store_commands.h"
#include "store/store_transaction.h"

namespace glim {
namespace {

// The first of the problems ends the run; --check lists them all.
void refuseAny(const std::vector<std::string>& problems) {
  if (!problems.empty()) throw GlimberFailure(problems.front());
}

// The message to write and its framed rows.
struct Bulletin {
  int number = 0;
  std::vector<FrameRow> rows;
};

Bulletin frameMessage(const InstallationFiles& files, const ConfigRecord& record,
                      std::optional<int> requested, std::optional<std::uint32_t> seed) {
  refuseAny(messageCountProblems(record));
  if (requested && *requested > record.messageCount) {
    throw GlimberFailure("there is no message " + std::to_string(*requested) +
                         ": GLIMBER.CFG counts " + std::to_string(record.messageCount));
  }
  Bulletin bulletin;
  bulletin.number = requested ? *requested : chooseMessage(record, seed);
  MessageScan scan;
  try {
    scan = scanMessage(files.databaseHostPath, bulletin.number, true);
  } catch (const RunTimeError& error) {
    throw GlimberFailure(unreadableDatabase(files, error.code()));
  }
  // Fewer messages than counted, or a message not found: the database is looked at as --check
  // looks at it, for the same words.
  if (scan.separators < record.messageCount || !scan.found) {
    refuseAny(databaseProblems(files, record));
    throw GlimberFailure("message " + std::to_string(bulletin.number) + " has no separator in " +
                         files.databaseHostPath.string() + ": " + kCountAdvice);
  }
  bulletin.rows = buildFrame(record, parseDisplayOptions(record.displayOptions),
                             prefaceUnderlined(record.prefaceText), scan.body, kBulletinWidth);
  return bulletin;
}

// Only a regular file, or none yet, can be a bulletin. Through a link it is the file the link
// ends at, which the replacement writes; the transaction keeps the old one until the end.
void checkBulletin(const ResolvedFile& bulletin) {
  const std::filesystem::path& path = bulletin.target;
  if (bulletin.statErrno == ENOENT || bulletin.statErrno == ENOTDIR) return;
  if (bulletin.statErrno != 0 || !S_ISREG(bulletin.status.st_mode)) {
    throw GlimberFailure("the bulletin " + path.string() + " is not a file");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    const int code = runTimeCodeOf(errno, path);
    throw GlimberFailure("the bulletin " + path.string() +
                         " cannot be read: " + describeError(code));
  }
}

// Writes and flushes the new file beside `path`, where its links end as `file` found them;
// nothing is in place yet.
void prepareOrFail(FileTransaction& transaction, const std::filesystem::path& path,
                   const ResolvedFile& file, const std::string& contents, FileOps& ops) {
  try {
    if (file.linkCode != 0) {
      transaction.replace(path, contents);  // raises what is wrong with the links
    } else {
      // The checks before asked whether each existing file may be written, and refused if not.
      transaction.replace(
          prepareReplacementOf(file.target, file.status, file.statErrno, contents, ops, true));
    }
  } catch (const RunTimeError& error) {
    throw GlimberFailure(cannotWriteText(path.string(), error.code()));
  }
}

int writeBulletin(const CommandLine& command, GlimberIo& io) {
  const std::string installDir = findInstallDir(io.environment);
  const DriveMap& drives = io.environment.drives;
  std::optional<InstallationLock> lock;
  lockInstallation(installDir, drives, lock, io.files, !io.dryRun);
  ConfigRecord record = readGlimberConfig(installDir + "GLIMBER.CFG", drives);
  refuseAny(blankLineProblems(record));
  const InstallationFiles files = installationFiles(installDir, record, drives);
  // Each file is looked at once; the checks share what was found.
  const ResolvedInstallation resolved = resolveInstallation(files);
  refuseAny(nameClashes(files, resolved));
  const Bulletin bulletin = frameMessage(files, record, command.message, io.seed);
  // A destination that could not be resolved is looked at again, for what is wrong with it.
  if (resolved.destination) {
    refuseReadOnlyFileSystem(*resolved.destination, resolved.destinationAccess);
  } else {
    refuseReadOnlyFileSystem(destinationDirectory(files));
  }
  if (command.mode == Mode::Tonight) {
    const std::filesystem::path configDirectory = files.configHostPath.has_parent_path()
                                                      ? files.configHostPath.parent_path()
                                                      : std::filesystem::path(".");
    if (configDirectory == resolved.configDirectory) {
      refuseReadOnlyFileSystem(configDirectory, resolved.configDirectoryAccess);
    } else {
      refuseReadOnlyFileSystem(configDirectory);
    }
  }
  refuseAny(bulletinProblems(files, resolved));
  refuseAny(replacementProblems(files, resolved));
  const bool advance = command.mode == Mode::Tonight;
  if (advance) refuseAny(configurationSaveProblems(files, resolved));

  checkBulletin(resolved.colour);
  checkBulletin(resolved.mono);
  if (advance) {
    record.nextMessage =
        static_cast<std::int16_t>(messageAfter(bulletin.number, record.messageCount));
  }
  const std::string where =
      files.colourPath.string() + " and " + files.monoPath.filename().string() + "; next #" +
      formatMessageNumber(record.nextMessage) + (advance ? "" : " (unchanged)");
  const std::string number = "GLIMBER #" + formatMessageNumber(bulletin.number);
  if (io.dryRun) {
    io.out << printable("would write " + number + " to " + where) << "\n";
    return 0;
  }

  // Every new file is written and flushed before any is put in place, so that a full disk or a
  // failed write leaves all the old files as they were; a failure after the first rename puts
  // back what was renamed.
  const std::filesystem::path& configHost = files.configHostPath;
  FileTransaction transaction(io.files);
  prepareOrFail(transaction, files.colourPath, resolved.colour, colourFileText(bulletin.rows),
                io.files);
  prepareOrFail(transaction, files.monoPath, resolved.mono, monoFileText(bulletin.rows), io.files);
  if (advance) {
    prepareOrFail(transaction, configHost, resolved.config, configFileText(record), io.files);
  }
  try {
    transaction.commit();
  } catch (const TransactionFailed& failure) {
    raiseCommitFailure(cannotWriteText(failure.target().string(), failure.code()), failure);
  }
  io.change = number + " written to " + where;
  io.out << printable(io.change) << "\n";
  return 0;
}

int showBulletin(const CommandLine& command, GlimberIo& io) {
  const std::string installDir = findInstallDir(io.environment);
  const DriveMap& drives = io.environment.drives;
  const ConfigRecord record = readGlimberConfig(installDir + "GLIMBER.CFG", drives);
  refuseAny(blankLineProblems(record));
  const Bulletin bulletin =
      frameMessage(installationFiles(installDir, record, drives), record, command.message, io.seed);
  if (record.retrievalMode != 0 && !command.message) {
    // Standard error, so that a pipe into less still gets only the bulletin.
    reportLine(io, "random retrieval draws tonight's message at run time; this is #" +
                       formatMessageNumber(bulletin.number) + ", one it could draw");
  }
  if (colourWanted(command.colour, io.outIsTerminal, io.environment)) {
    io.out << terminalText(bulletin.rows);
  } else {
    // Without colour it is the mono bulletin, on this terminal's line ends.
    const std::string mono = monoFileText(bulletin.rows);
    std::string text;
    for (std::size_t at = 0, end; (end = mono.find("\r\n", at)) != std::string::npos;
         at = end + 2) {
      text += cp437ToUtf8(std::string_view(mono).substr(at, end - at)) + "\n";
    }
    io.out << text;
  }
  return 0;
}

}  // namespace

int runGlimber(const std::vector<std::string>& args, GlimberIo& io) {
  const auto parsed = parseCommandLine(args);
  if (const auto* problem = std::get_if<UsageProblem>(&parsed)) {
    io.err << usageErrorText("glimber", problem->text);
    return kUsageStatus;
  }
  const CommandLine& command = std::get<CommandLine>(parsed);
  io.dryRun = command.dryRun;
  try {
    switch (command.mode) {
      case Mode::Help:
        io.out << kGlimberHelp;
        return 0;
      case Mode::Version:
        io.out << versionText("glimber");
        return 0;
      case Mode::Check:
        return runCheck(command.user, io);
      case Mode::Show:
        return showBulletin(command, io);
      case Mode::Cat:
        return catBulletin(colourWanted(command.colour, io.outIsTerminal, io.environment), io);
      case Mode::Tonight:
      case Mode::Message:
        return writeBulletin(command, io);
      case Mode::Init:
        return runInit(io);
      case Mode::List:
        return runList(io, colourWanted(command.colour, io.outIsTerminal, io.environment));
      case Mode::Add:
        return runAdd(command.addFile, command.encoding, io);
      case Mode::Import:
        return runImport(command.importFiles, command.replace, command.encoding, io);
      case Mode::Export:
        return runExport(io);
      case Mode::Remove:
        return runRemove(*command.message, io);
      case Mode::Edit:
        return runEdit(*command.message, io);
      case Mode::Undo:
        return runUndo(io);
    }
  } catch (...) {
    return reportFailure(io);
  }
  return 1;
}

}  // namespace glim
