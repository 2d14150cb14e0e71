// --undo: the state before the last change put back, the state it replaces kept in its place.
#include <unistd.h>

#include <memory>
#include <optional>

#include "base/run_time_error.h"
#include "files/host_path.h"
#include "files/replace_file.h"
#include "files/temp_file.h"
#include "files/transaction.h"
#include "messages/half_done_pair.h"
#include "messages/message_database.h"
#include "messages/undo_state.h"
#include "store/installation_files.h"
#include "store/run_refusals.h"
#include "store/store_commands.h"
#include "store/store_support.h"
#include "store/store_transaction.h"

namespace glim {
namespace {

// The new file of `database`, ".<name>.new" beside it, as a second name of the kept `backup`: a
// hard link, or a flushed copy where the file system refuses links (then `copied`).
std::unique_ptr<TempFile> secondNameOf(const std::filesystem::path& backup,
                                       const std::filesystem::path& database, FileOps& ops,
                                       bool& copied) {
  const std::filesystem::path newFile = TempFile::fixedPathFor(database);
  copied = linkOrCopy(backup, newFile, ops);
  return std::make_unique<TempFile>(database, TempFile::Adopted{newFile});
}

std::string nothingToUndo() { return "there is nothing to undo: no change was kept"; }

// What stops the kept state from being put back, in the words of the refusal; empty when
// nothing does.
std::string undoRefusal(const UndoRecord& kept, const ConfigRecord& record,
                        const InstallationFiles& files, const std::filesystem::path& backup) {
  if (kept.database != record.databaseFile) {
    return "the last change was made to the database " + kept.database +
           ", and GLIMBER.CFG now names " + record.databaseFile +
           " (command 4 of glimcfg): nothing was undone";
  }
  if (identityOf(files.databaseHostPath) != std::optional<FileIdentity>(kept.written)) {
    return "the database " + files.databaseHostPath.string() +
           " is no longer the one the last change wrote (it was edited or replaced since): "
           "nothing was undone";
  }
  if (identityOf(backup) != std::optional<FileIdentity>(kept.kept)) {
    return "the undo backup " + backup.string() + " is missing or was changed: nothing was undone";
  }
  return "";
}

}  // namespace

int runUndo(GlimberIo& io) {
  return reportingFailures(io, [&] {
    readInstallation(io.environment);
    const std::string installDir = findInstallDir(io.environment);
    const DriveMap& drives = io.environment.drives;
    std::optional<InstallationLock> lock;
    lockInstallation(installDir, drives, lock, io.files, !io.dryRun);
    const ConfigRecord before = readGlimberConfig(installDir + "GLIMBER.CFG", drives);
    const InstallationFiles files = installationFiles(installDir, before, drives);
    refuseClashes(files);
    const std::filesystem::path installHost = installationHostDirectory(installDir, drives);
    std::optional<UndoRecord> kept;
    try {
      kept = readUndoRecord(installHost);
    } catch (const RunTimeError& error) {
      throw GlimberFailure("the undo record " + undoRecordPath(installHost).string() +
                           " cannot be read: " + describeError(error.code()));
    }
    if (!kept) return storeFailure(io, nothingToUndo());
    const std::filesystem::path database = followLinks(files.databaseHostPath);
    const std::filesystem::path backup = undoBackupPath(database, kept->slot);
    const std::string refusal = undoRefusal(*kept, before, files, backup);
    if (!refusal.empty()) return storeFailure(io, refusal);

    ConfigRecord after = before;
    after.messageCount = kept->messageCount;
    after.nextMessage = kept->nextMessage;
    const std::string what = messagesText(kept->messageCount) + " in place of " +
                             std::to_string(before.messageCount) + ", the next #" +
                             formatMessageNumber(kept->nextMessage);
    if (io.dryRun) {
      io.out << "would put back " << what << "\n";
      return 0;
    }

    const std::filesystem::path configHost = followLinks(files.configHostPath);
    // The kept database becomes the new one by a second name of it, renamed over the database in
    // one transaction with GLIMBER.CFG and the new record; the database as it is now is kept in
    // the other slot, so that another --undo swaps back.
    bool copied = false;
    std::unique_ptr<TempFile> newDatabase;
    try {
      newDatabase = secondNameOf(backup, database, io.files, copied);
    } catch (const RunTimeError& error) {
      throw GlimberFailure("cannot prepare the undo in " + installHost.string() + ": " +
                           describeError(error.code()) + ": nothing was undone");
    }
    ChangeFailureWords words;
    words.failed = [&](ChangedFile file, int code) {
      switch (file) {
        case ChangedFile::Database:
          return "cannot put back the database " + database.string() + ": " + describeError(code);
        case ChangedFile::Config:
          return cannotWriteText(configHost.string(), code);
        case ChangedFile::UndoRecord:
          break;
      }
      return "cannot keep the database for another --undo in " + installHost.string() + ": " +
             describeError(code);
    };
    words.nothingDone = ": nothing was undone";
    copied = commitDatabaseChange({std::move(newDatabase), configHost, installHost, before, after},
                                  io.files, words) ||
             copied;
    const std::string done =
        "put back " + what + " (glimber --undo again undoes this)" + backupNote(copied);
    io.change = done;
    io.out << done << "\n";
    return 0;
  });
}

}  // namespace glim
