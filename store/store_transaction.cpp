/*
 * Changes the message database and GLIMBER.CFG together and keeps the old database for --undo.
 * changeDatabase takes the lock, reads the config under it, lets the StoreChange write the new
 * database, and passes that file with the old and new records to commitDatabaseChange, which puts
 * every replacement into one FileTransaction. A dry run stops after the survey and returns only
 * the numbers. The functions that read an installation ahead of a change hold no lock, so their
 * findings can be out of date when the change starts.
 */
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

// refusal.number() depends on the kind: for NotNumbered it is the message whose separator is
// wrong, for NoSuchMessage the number of messages the database holds.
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
  // With adding 1, a database of exactly kMaxMessages is refused; with adding 0 it passes, since
  // nothing more has to fit.
  if (survey.count + adding > kMaxMessages) {
    throw GlimberFailure("the database holds " + std::to_string(survey.count) +
                         " messages, the most it can: nothing was written");
  }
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

// The lock is moved into the caller's optional, so it lasts as long as the caller's variable and
// not just for this call.
void lockInstallation(const std::string& installDir, const DriveMap& drives,
                      std::optional<InstallationLock>& lock, FileOps& ops, bool settle) {
  // The lambda is called on the spot, so that attempt can be initialised from inside a try block
  // and the catch covers nothing but finding the directory and taking the lock.
  LockAttempt attempt = [&] {
    try {
      return tryInstallationLock(toHostDirectory(installDir, drives), kInstallationLockWait);
    } catch (const RunTimeError& error) {
      throw GlimberFailure(installationDirectoryProblem(installDir, error));
    }
  }();
  // A lock that another program holds shows as an empty attempt.lock, not as an exception, and so
  // gets its own words.
  if (!attempt.lock) {
    throw GlimberFailure(kInstallationBusy);
  }
  lock.emplace(std::move(*attempt.lock));
  if (!settle) return;
  // Settling has to wait for the lock: before that, a half-done pair could belong to a run still
  // at work. If this throws, the lock is already in the caller's optional.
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
  // The lock comes before the config is read, so that no other holder of it can change the counts
  // in result.before while the new database is written. A dry run takes the lock too, but settles
  // nothing.
  lockInstallation(installDir, drives, lock, io.files, !io.dryRun);

  StoreResult result;
  result.before = readGlimberConfig(installDir + "GLIMBER.CFG", drives);
  const InstallationFiles files = installationFiles(installDir, result.before, drives);
  refuseClashes(files);
  // A rename onto a symbolic link would replace the link and leave the file behind it old, so the
  // links are followed first.
  const std::filesystem::path configHost = followLinks(toHostPath(files.configPath, drives));
  const std::string databaseName = files.databaseHostPath.string();
  // The new record starts as a copy, so only messageCount and nextMessage will differ from the old
  // one.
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
    // The cast keeps the value only up to 32767, so the count has to stay within that.
    result.after.messageCount = static_cast<std::int16_t>(count);
    result.after.nextMessage = change.nextMessage(result.before, count);
    return result;
  }

  // Declared outside the try because the written database is still needed for its count and for
  // the commit.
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

  const std::filesystem::path installHost = installationHostDirectory(installDir, drives);
  ChangeFailureWords words;
  // Captures the local paths by reference, which holds because the commit calls it before this
  // function returns.
  words.failed = [&](ChangedFile file, int code) {
    switch (file) {
      case ChangedFile::Database:
        return cannotWriteText("the database " + databaseName, code);
      case ChangedFile::Config:
        return cannotWriteText(configHost.string(), code);
      case ChangedFile::UndoRecord:
        break;
    }
    return "cannot keep the database for --undo in " + installHost.string() + ": " +
           describeError(code);
  };
  words.nothingDone = ": nothing was changed";
  // Ownership of the new file passes to the commit here; GLIMBER.CFG and the undo state have not
  // been touched by this change until now.
  result.backupCopied = commitDatabaseChange(
      {database->releaseNewFile(), configHost, installHost, result.before, result.after}, io.files,
      words);
  return result;
}

bool commitDatabaseChange(DatabaseCommit commit, FileOps& ops, const ChangeFailureWords& words) {
  // Both paths are copied now, because commit.newDatabase is null once it is moved into the
  // transaction below.
  const std::filesystem::path newFile = commit.newDatabase->path();
  const std::filesystem::path databaseTarget = commit.newDatabase->target();
  // Only for failures ahead of commit(): nothing has been renamed by then, so nothingDone can be
  // added without a check.
  auto fail = [&](ChangedFile file, int code) -> void {
    throw GlimberFailure(words.failed(file, code) + words.nothingDone);
  };
  FileTransaction transaction(ops);
  transaction.replace(std::move(commit.newDatabase));
  try {
    transaction.replace(commit.configHost, configFileText(commit.after));
  } catch (const RunTimeError& error) {
    fail(ChangedFile::Config, error.code());
  }
  // Lives past the try because its committed() is called after the transaction has gone through.
  std::optional<UndoKeeping> keep;
  try {
    keep.emplace(commit.installHost, commit.before.databaseFile, databaseTarget,
                 commit.before.messageCount, commit.before.nextMessage, ops);
    // newFile still names the new database at this point; the commit renames it onto
    // databaseTarget.
    keep->addTo(transaction, newFile);
  } catch (const RunTimeError& error) {
    fail(ChangedFile::UndoRecord, error.code());
  }
  CommitReport report;
  try {
    report = transaction.commit();
  } catch (const TransactionFailed& failure) {
    // The failed target picks the words. A path that is neither the config nor the database counts
    // as part of the undo record.
    const ChangedFile file = failure.target() == commit.configHost ? ChangedFile::Config
                             : failure.target() == databaseTarget  ? ChangedFile::Database
                                                                   : ChangedFile::UndoRecord;
    // The failure itself goes along here, unlike in fail above: a put-back may have failed too,
    // and then nothingDone would not be true.
    raiseCommitFailure(words.failed(file, failure.code()), failure, words.nothingDone);
  }
  return keep->committed(report, ops);
}

}  // namespace glim
