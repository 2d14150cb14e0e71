#include "messages/half_done_pair.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "base/host_errors.h"
#include "base/run_time_error.h"
#include "config/config_record.h"
#include "files/host_path.h"
#include "files/presence.h"
#include "files/replace_file.h"
#include "files/same_file.h"
#include "files/temp_file.h"
#include "files/transaction.h"
#include "messages/message_store.h"
#include "messages/special_names.h"
#include "messages/undo_state.h"

namespace glim {
namespace {

// The record in `path` when the file is exactly what the writer writes for it.
std::optional<ConfigRecord> completeRecord(const std::filesystem::path& path) {
  ConfigRecord record;
  try {
    record = readConfigAt(std::filesystem::absolute(path));
  } catch (const RunTimeError&) {
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  if (!in.eof() && in.fail()) return std::nullopt;
  if (bytes != configFileText(record)) return std::nullopt;
  return record;
}

// The files a record names: its database, TEMP.DAT and the bulletins.
std::vector<std::string> namedFiles(const ConfigRecord& record, const std::string& installDir) {
  const std::string destination =
      record.destinationPath.empty() ? installDir : withDirectorySeparator(record.destinationPath);
  return {installDir + record.databaseFile, installDir + kWorkFileName,
          destination + record.colorOutputFile, destination + record.monoOutputFile};
}

// Whether `leftover` is itself a file that a record names: its database, TEMP.DAT or a bulletin.
// A name chosen like a leftover (a database called .GLIMBER.CFG.new) is never taken for one; the
// program that reads the record then refuses the clash.
bool namedBy(const std::optional<ConfigRecord>& record, const std::string& installDir,
             const DriveMap& drives, const std::filesystem::path& leftover) {
  if (!record) return false;
  for (const std::string& name : namedFiles(*record, installDir)) {
    try {
      if (isSameFile(leftover, toHostPath(name, drives))) return true;
    } catch (const RunTimeError&) {
    }
  }
  return false;
}

std::optional<ConfigRecord> readIfItReads(const std::filesystem::path& config) {
  try {
    return readConfigAt(std::filesystem::absolute(config));
  } catch (const RunTimeError&) {
    return std::nullopt;
  }
}

// A GLIMBER.CFG as the plan reads it, once: its record and where its database's links end. No
// record: the program that reads GLIMBER.CFG next says what is wrong with it. No database: a
// name that leaves the directory names none here, so nothing outside is ever removed for it.
struct PlanConfig {
  std::optional<ConfigRecord> record;
  std::optional<std::filesystem::path> database;
};

PlanConfig readForPlan(const std::string& installDir, const DriveMap& drives,
                       const std::filesystem::path& config) {
  PlanConfig read{readIfItReads(config), std::nullopt};
  if (read.record && isPlainFileName(read.record->databaseFile)) {
    try {
      read.database = toHostTarget(installDir + read.record->databaseFile, drives);
    } catch (const RunTimeError&) {
    }
  }
  return read;
}

// A new database left without a complete new GLIMBER.CFG was never renamed: it goes.
void planDatabaseLeftover(const std::string& installDir, const DriveMap& drives,
                          const PlanConfig& current, HalfDonePlan& plan) {
  if (!current.database) return;
  const std::filesystem::path leftover = TempFile::fixedPathFor(*current.database);
  if (isPresent(leftover) && !namedBy(current.record, installDir, drives, leftover))
    plan.removed.push_back(leftover);
}

// The backups that a change cut short left beside GLIMBER.CFG and the database, with the pair
// settled and so `record` the one in place (read from `inPlace`, where the links of GLIMBER.CFG
// end, or from the new file that is renamed there): they are second names of the files or their
// old versions, and go.
void planStaleBackups(const std::string& installDir, const DriveMap& drives,
                      const std::filesystem::path& inPlace, const PlanConfig& read,
                      HalfDonePlan& plan) {
  const std::optional<ConfigRecord>& record = read.record;
  std::vector<std::filesystem::path> backups{FileTransaction::backupPathFor(inPlace)};
  if (read.database) backups.push_back(FileTransaction::backupPathFor(*read.database));
  // A backup is a second name of its file until the rename: only a file the record names by
  // that very name stays.
  const auto namedAs = [&](const std::filesystem::path& backup) {
    if (!record) return false;
    const auto plain = [](const std::filesystem::path& path) {
      return std::filesystem::absolute(path).lexically_normal();
    };
    for (const std::string& name : namedFiles(*record, installDir)) {
      try {
        if (plain(toHostPath(name, drives)) == plain(backup)) return true;
      } catch (const RunTimeError&) {
      }
    }
    return false;
  };
  for (const std::filesystem::path& backup : backups) {
    if (isPresent(backup) && !namedAs(backup)) plan.backups.push_back(backup);
  }
}

// The stages of imports that were killed, beside the database that `read` names; a live
// import's stays.
void planDeadStages(const std::string& installDir, const DriveMap& drives, const PlanConfig& read,
                    HalfDonePlan& plan) {
  if (!read.database) return;
  for (const std::filesystem::path& stage : TempFile::stagesOf(*read.database)) {
    if (TempFile::isDeadStage(stage) && !namedBy(read.record, installDir, drives, stage)) {
      plan.stages.push_back(stage);
    }
  }
}

// The pair alone: what is removed and renamed to settle it. `config` is where the links of
// GLIMBER.CFG end, `read` what it holds there.
void planPair(const std::string& installDir, const DriveMap& drives,
              const std::filesystem::path& config, const PlanConfig& read, HalfDonePlan& plan) {
  const std::filesystem::path newConfig = TempFile::fixedPathFor(config);
  if (!isPresent(newConfig)) {
    planDatabaseLeftover(installDir, drives, read, plan);
    return;
  }
  const std::optional<ConfigRecord>& current = read.record;
  if (namedBy(current, installDir, drives, newConfig)) return;

  plan.settled = PairSettled::Undone;
  const std::optional<ConfigRecord> record = completeRecord(newConfig);
  if (!record) {
    // Cut off while it was written: the database was not renamed either.
    planDatabaseLeftover(installDir, drives, read, plan);
    plan.removed.push_back(newConfig);
    return;
  }
  std::filesystem::path database;
  try {
    if (!isPlainFileName(record->databaseFile)) throw RunTimeError(kPathNotFound);
    database = toHostTarget(installDir + record->databaseFile, drives);
  } catch (const RunTimeError&) {
    plan.removed.push_back(newConfig);
    return;
  }
  const std::filesystem::path newDatabase = TempFile::fixedPathFor(database);
  if (namedBy(current, installDir, drives, newDatabase) ||
      namedBy(record, installDir, drives, newDatabase)) {
    plan.settled = PairSettled::Nothing;
    return;
  }
  if (isPresent(newDatabase)) {
    plan.removed = {newDatabase, newConfig};
    return;
  }
  int count = -1;
  try {
    count = surveyDatabase(database).count;
  } catch (const RunTimeError&) {
    // No database to agree with: the file in place stays the one that counts.
  }
  const bool currentAgrees = current && current->messageCount == count;
  if (count != record->messageCount || currentAgrees) {
    plan.removed.push_back(newConfig);
    return;
  }
  plan.settled = PairSettled::Finished;
  plan.renamed = std::pair{newConfig, config};
}

}  // namespace

std::filesystem::path installationHostDirectory(const std::string& installDir,
                                                const DriveMap& drives) {
  // The directory's own name, mapped as the names in it are: no look for a file in it.
  return toHostDirectory(installDir, drives);
}

HalfDonePlan planHalfDonePair(const std::string& installDir, const DriveMap& drives) {
  HalfDonePlan plan;
  // GLIMBER.CFG is looked up and read once for the whole plan.
  std::filesystem::path config;
  try {
    config = toHostTarget(installDir + "GLIMBER.CFG", drives);
  } catch (const RunTimeError&) {
    // Links that loop: no pair to settle; the program that reads GLIMBER.CFG says what is wrong.
    return plan;
  }
  const PlanConfig current = readForPlan(installDir, drives, config);
  planPair(installDir, drives, config, current, plan);
  const PlanConfig settled =
      plan.renamed ? readForPlan(installDir, drives, plan.renamed->first) : current;
  planStaleBackups(installDir, drives, config, settled, plan);
  planDeadStages(installDir, drives, settled, plan);
  return plan;
}

PairSettled settleHalfDonePair(const std::string& installDir, const DriveMap& drives,
                               FileOps& ops) {
  const HalfDonePlan plan = planHalfDonePair(installDir, drives);
  for (const std::filesystem::path& leftover : plan.removed) ops.remove(leftover);
  if (plan.renamed) {
    const auto& [from, to] = *plan.renamed;
    ops.rename(from, to);
    const std::filesystem::path directory = to.parent_path();
    ops.syncDirectory(directory.empty() ? std::filesystem::path(".") : directory);
  }
  // The undo state before the stale backups go: a change cut short after its renames may have
  // left the database's old file under its backup name, to be kept.
  std::optional<std::filesystem::path> installHost;
  try {
    installHost = installationHostDirectory(installDir, drives);
  } catch (const RunTimeError&) {
    // No installation directory to look in: the program that reads GLIMBER.CFG says why.
  }
  if (installHost) settleUndoState(*installHost, ops);
  for (const std::filesystem::path& backup : plan.backups) {
    if (isPresent(backup)) ops.remove(backup);
  }
  // Looked at again under its own lock: a stage is removed only while no writer holds it.
  for (const std::filesystem::path& stage : plan.stages) TempFile::removeIfDead(stage, ops);
  return plan.settled;
}

}  // namespace glim
