#include "config/half_done_pair.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <optional>

#include "base/host_errors.h"
#include "base/run_time_error.h"
#include "config/config_record.h"
#include "config/host_path.h"
#include "config/message_store.h"
#include "config/replace_file.h"
#include "config/temp_file.h"

namespace glim {
namespace {

bool present(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) return true;
  if (errno != ENOENT) raiseHostError(errno, path);
  return false;
}

// The record in `path` when the file is exactly what the writer writes for it.
std::optional<ConfigRecord> completeRecord(const std::filesystem::path& path) {
  ConfigRecord record;
  try {
    record = readConfig(std::filesystem::absolute(path).string());
  } catch (const RunTimeError&) {
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  if (!in.eof() && in.fail()) return std::nullopt;
  if (bytes != configFileText(record)) return std::nullopt;
  return record;
}

// A database name stays inside the installation directory; anything else names no database here,
// and no file outside is ever removed for it.
bool plainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string("/\\:\0", 4)) == std::string::npos;
}

// A new database left without a new GLIMBER.CFG was never renamed: it goes.
void removeDatabaseLeftover(const std::string& installDir, const std::filesystem::path& config,
                            FileOps& ops) {
  std::filesystem::path leftover;
  try {
    const ConfigRecord record = readConfig(std::filesystem::absolute(config).string());
    if (!plainName(record.databaseFile)) return;
    leftover = TempFile::fixedPathFor(followLinks(toHostPath(installDir + record.databaseFile)));
  } catch (const RunTimeError&) {
    return;  // the program that reads GLIMBER.CFG next says what is wrong with it
  }
  if (present(leftover)) ops.remove(leftover);
}

}  // namespace

PairSettled settleHalfDonePair(const std::string& installDir, FileOps& ops) {
  const std::filesystem::path config = followLinks(toHostPath(installDir + "GLIMBER.CFG"));
  const std::filesystem::path newConfig = TempFile::fixedPathFor(config);
  if (!present(newConfig)) {
    removeDatabaseLeftover(installDir, config, ops);
    return PairSettled::Nothing;
  }

  const std::optional<ConfigRecord> record = completeRecord(newConfig);
  if (!record) {
    ops.remove(newConfig);
    return PairSettled::Undone;
  }
  std::filesystem::path database;
  try {
    if (!plainName(record->databaseFile)) throw RunTimeError(kPathNotFound);
    database = followLinks(toHostPath(installDir + record->databaseFile));
  } catch (const RunTimeError&) {
    ops.remove(newConfig);
    return PairSettled::Undone;
  }
  const std::filesystem::path newDatabase = TempFile::fixedPathFor(database);
  if (present(newDatabase)) {
    ops.remove(newDatabase);
    ops.remove(newConfig);
    return PairSettled::Undone;
  }
  int count = -1;
  try {
    count = surveyDatabase(database).count;
  } catch (const RunTimeError&) {
    // No database to agree with: the file in place stays the one that counts.
  }
  std::optional<ConfigRecord> current;
  try {
    current = readConfig(std::filesystem::absolute(config).string());
  } catch (const RunTimeError&) {
  }
  const bool currentAgrees = current && current->messageCount == count;
  if (count != record->messageCount || currentAgrees) {
    ops.remove(newConfig);
    return PairSettled::Undone;
  }
  ops.rename(newConfig, config);
  const std::filesystem::path directory = config.parent_path();
  ops.syncDirectory(directory.empty() ? std::filesystem::path(".") : directory);
  return PairSettled::Finished;
}

}  // namespace glim
