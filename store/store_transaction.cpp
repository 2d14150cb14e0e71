#include "store/store_transaction.h"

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
#include "store/store_support.h"

namespace glim {
namespace {

std::string notNumberedText(int number, const std::string& database) {
  return "the separator of message " + std::to_string(number) + " in " + database +
         " does not read @@" + formatMessageNumber(number) + ": " + kCountAdvice;
}

std::string tooManyText() {
  return "that makes more than " + std::to_string(kMaxMessages) +
         " messages in all: nothing was written";
}

std::string refusalText(const StoreRefusal& refusal, const std::string& database) {
  switch (refusal.kind()) {
    case StoreRefusal::Kind::NotNumbered:
      return notNumberedText(refusal.number(), database);
    case StoreRefusal::Kind::TooManyMessages:
      return tooManyText();
    case StoreRefusal::Kind::NoSuchMessage:
      return std::string(refusal.what()) + ": " + database + " holds " +
             std::to_string(refusal.number()) + (refusal.number() == 1 ? " message" : " messages");
  }
  return refusal.what();
}

void refuseAhead(const InstallationFiles& files, int adding) {
  DatabaseSurvey survey;
  try {
    survey = surveyDatabase(files.databaseHostPath);
  } catch (const RunTimeError& error) {
    throw GlimberFailure(unreadableDatabase(files, error.code()));
  }
  if (!survey.numbered) {
    throw GlimberFailure(notNumberedText(survey.firstMisnumbered, files.databaseHostPath.string()));
  }
  if (survey.count + adding > kMaxMessages) throw GlimberFailure(tooManyText());
}

}  // namespace

Installation readInstallationWithoutClashes(const Environment& env) {
  Installation installation = readInstallation(env);
  refuseClashes(installation.files);
  return installation;
}

Installation readNumberedInstallation(const Environment& env) {
  Installation installation = readInstallationWithoutClashes(env);
  refuseAhead(installation.files, 0);
  return installation;
}

Installation readInstallationWithRoom(const Environment& env) {
  Installation installation = readInstallationWithoutClashes(env);
  refuseAhead(installation.files, 1);
  return installation;
}

void lockInstallation(const std::string& installDir, const DriveMap& drives,
                      std::optional<InstallationLock>& lock, FileOps& ops, bool settle) {
  LockAttempt attempt = [&] {
    try {
      return tryInstallationLock(toHostDirectory(installDir, drives), kInstallationLockWait);
    } catch (const RunTimeError& error) {
      throw GlimberFailure(installationDirectoryProblem(installDir, error));
    }
  }();
  if (!attempt.lock) {
    throw GlimberFailure(kInstallationBusy);
  }
  lock.emplace(std::move(*attempt.lock));
  if (!settle) return;
  try {
    settleHalfDonePair(installDir, drives, ops);
  } catch (const RunTimeError& error) {
    throw GlimberFailure("cannot settle the files a killed program left in " +
                         (installDir.empty() ? std::string(".") : installDir) + ": " +
                         describeError(error.code()));
  }
}

std::string backupNote(bool copied) {
  return copied ? " (the undo backup is a copy: this file system refuses hard links)" : "";
}

StoreResult changeDatabase(const StoreChange& change, GlimberIo& io) {
  const std::string installDir = findInstallDir(io.environment);
  const DriveMap& drives = io.environment.drives;
  std::optional<InstallationLock> lock;
  lockInstallation(installDir, drives, lock, io.files, !io.dryRun);

  StoreResult result;
  result.before = readGlimberConfig(installDir + "GLIMBER.CFG", drives);
  const InstallationFiles files = installationFiles(installDir, result.before, drives);
  refuseClashes(files);
  const std::filesystem::path configHost = followLinks(toHostPath(files.configPath, drives));
  const std::string databaseName = files.databaseHostPath.string();
  result.after = result.before;

  if (io.dryRun) {
    int count = 0;
    try {
      count = change.count(surveyDatabase(files.databaseHostPath));
    } catch (const StoreRefusal& refusal) {
      throw GlimberFailure(refusalText(refusal, databaseName));
    } catch (const RunTimeError& error) {
      throw GlimberFailure(unreadableDatabase(files, error.code()));
    }
    result.after.messageCount = static_cast<std::int16_t>(count);
    result.after.nextMessage = change.nextMessage(result.before, count);
    return result;
  }

  std::optional<PreparedDatabase> database;
  try {
    database.emplace(change.write(files.databaseHostPath, io.files));
  } catch (const StoreRefusal& refusal) {
    throw GlimberFailure(refusalText(refusal, databaseName));
  } catch (const RunTimeError& error) {
    throw GlimberFailure(cannotWriteText("the database " + databaseName, error.code()));
  }
  result.after.messageCount = static_cast<std::int16_t>(database->messageCount());
  result.after.nextMessage = change.nextMessage(result.before, database->messageCount());

  // The database first, then GLIMBER.CFG, in the order of a half-done pair (half_done_pair.h),
  // then the undo record; the old database is kept as the undo backup.
  std::unique_ptr<TempFile> newDatabase = database->releaseNewFile();
  const std::filesystem::path newFile = newDatabase->path();
  const std::filesystem::path databaseTarget = newDatabase->target();
  const std::filesystem::path installHost = installationHostDirectory(installDir, drives);
  FileTransaction transaction(io.files);
  transaction.replace(std::move(newDatabase));
  try {
    transaction.replace(configHost, configFileText(result.after));
  } catch (const RunTimeError& error) {
    throw GlimberFailure(cannotWriteText(configHost.string(), error.code()));
  }
  std::optional<UndoKeeping> keep;
  try {
    keep.emplace(installHost, result.before.databaseFile, databaseTarget,
                 result.before.messageCount, result.before.nextMessage, io.files);
    keep->addTo(transaction, newFile);
  } catch (const RunTimeError& error) {
    throw GlimberFailure("cannot keep the database for --undo in " + installHost.string() + ": " +
                         describeError(error.code()) + ": nothing was changed");
  }
  CommitReport report;
  try {
    report = transaction.commit();
  } catch (const TransactionFailed& failure) {
    const int code = failure.code();
    raiseCommitFailure(failure.target() == configHost ? cannotWriteText(configHost.string(), code)
                       : failure.target() == databaseTarget
                           ? cannotWriteText("the database " + databaseName, code)
                           : "cannot keep the database for --undo in " + installHost.string() +
                                 ": " + describeError(code),
                       failure);
  }
  result.backupCopied = keep->committed(report, io.files);
  return result;
}

}  // namespace glim
