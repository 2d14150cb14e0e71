#include "messages/message_count.h"

#include <unistd.h>

#include <filesystem>
#include <memory>

#include "base/run_time_error.h"
#include "config/config_record.h"
#include "files/host_path.h"
#include "files/replace_file.h"
#include "files/same_file.h"
#include "files/temp_file.h"
#include "messages/half_done_pair.h"
#include "messages/special_names.h"
#include "messages/undo_state.h"

namespace glim {
namespace {

// The two files opened for the work: the database for reading, and the work file created
// empty. Nothing is opened when the database is the work file.
struct OpenedFiles {
  std::unique_ptr<TextReader> database;
  std::unique_ptr<TempFile> work;
  std::filesystem::path databaseHost;
  std::filesystem::path workHost;
};

OpenedFiles openFiles(const DatabaseFiles& files) {
  OpenedFiles opened;
  opened.database = openDatabaseReader(files.databasePath, files.drives);
  opened.databaseHost =
      namingFile(files.databasePath, [&] { return toHostPath(files.databasePath, files.drives); });
  opened.workHost =
      namingFile(files.workFilePath, [&] { return toHostPath(files.workFilePath, files.drives); });
  // A database named TEMP.DAT is the work file itself: opening the work file would empty it.
  if (isSameFile(opened.databaseHost, opened.workHost)) {
    opened.database.reset();
    return opened;
  }
  namingFile(files.workFilePath, [&] {
    opened.work =
        std::make_unique<TempFile>(opened.databaseHost, TempFile::workFile(opened.workHost));
  });
  return opened;
}

// Command 9's undo: the database as it is, kept with the pair that GLIMBER.CFG holds now. No
// undo is kept when GLIMBER.CFG cannot be read; the count goes on, as it always has.
std::optional<UndoKeeping> countUndo(const DatabaseFiles& files,
                                     const std::filesystem::path& databaseHost) {
  ConfigRecord record;
  try {
    record = readConfig(files.installDir + "GLIMBER.CFG", files.drives);
  } catch (const RunTimeError&) {
    return std::nullopt;
  }
  return namingFile(files.installDir + kUndoRecordName, [&] {
    return std::optional<UndoKeeping>(std::in_place,
                                      installationHostDirectory(files.installDir, files.drives),
                                      databaseHost.filename().string(), followLinks(databaseHost),
                                      record.messageCount, record.nextMessage, *files.files);
  });
}

LockAttempt lockFor(const DatabaseFiles& files, const CountCallbacks& callbacks) {
  return tryInstallationLock(toHostDirectory(files.installDir, files.drives), callbacks.lockWait,
                             callbacks.keepWaiting);
}

}  // namespace

CountReport prepareCount(const DatabaseFiles& files, const CountCallbacks& callbacks) {
  const LockAttempt lock = lockFor(files, callbacks);
  if (!lock.lock) return {lock.outcome};
  settleHalfDonePair(files.installDir, files.drives, *files.files);
  OpenedFiles opened = openFiles(files);
  if (!opened.work) return {LockOutcome::Acquired, CountOutcome::DatabaseIsTheWorkFile};
  opened.work->keep();
  return {};
}

CountReport countMessages(const DatabaseFiles& files, bool randomOrder,
                          const CountCallbacks& callbacks, std::optional<std::uint32_t> seed) {
  const LockAttempt lock = lockFor(files, callbacks);
  if (!lock.lock) return {lock.outcome};
  settleHalfDonePair(files.installDir, files.drives, *files.files);
  // The database as it is now: another program may have replaced it since the question.
  OpenedFiles opened = openFiles(files);
  if (!opened.work) return {LockOutcome::Acquired, CountOutcome::DatabaseIsTheWorkFile};
  TempFile& work = *opened.work;
  TextReader& database = *opened.database;
  if (callbacks.countStarts) callbacks.countStarts();
  std::optional<UndoKeeping> undo = countUndo(files, opened.databaseHost);

  if (!randomOrder) {
    RenumberResult pass;
    namingFile(files.workFilePath, [&] {
      TextWriter workFile(work.releaseDescriptor(), opened.workHost);
      try {
        pass = renumberToWorkFile(database, workFile, callbacks.counted, true, kMaxMessages,
                                  *files.files);
      } catch (RunTimeError& error) {
        if (error.hostPath() == opened.databaseHost) error.nameFile(files.databasePath);
        throw;
      }
      if (!pass.overLimit) {
        // The flushed work file is renamed over the database, so the database is complete under
        // its name at every moment.
        opened.work->takeRightsOf(opened.work->target());
        commitNewDatabase(std::move(opened.work), *files.files, undo ? &*undo : nullptr);
      }
    });
    if (pass.overLimit) return {LockOutcome::Acquired, CountOutcome::TooManyMessages, pass.count};
    // A new order that a killed run left half written goes too.
    ::unlink(TempFile::fixedPathFor(opened.databaseHost).c_str());
    return {LockOutcome::Acquired, CountOutcome::Done, pass.count};
  }

  MessageIndex index =
      namingFile(files.databasePath, [&] { return indexMessages(database, callbacks.counted); });
  if (index.overLimit) return {LockOutcome::Acquired, CountOutcome::TooManyMessages, index.count};
  std::vector<std::int16_t> order = drawRandomOrder(index.count, seed);
  if (callbacks.reorderStarts) callbacks.reorderStarts();
  writeReordered(files.databasePath, files.drives, *files.files, database, index, order,
                 callbacks.reordered, undo ? &*undo : nullptr);
  // The work file was not needed: the new order came straight from the database.
  namingFile(files.workFilePath, [&] { work.remove(*files.files); });
  return {LockOutcome::Acquired, CountOutcome::Done, index.count};
}

}  // namespace glim
