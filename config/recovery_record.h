#pragma once

#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_merge.h"
#include "config/config_record.h"
#include "files/file_ops.h"

namespace glim {

// The editor's changes that were never saved: kept in the installation directory when glimcfg
// ends without saving, offered again at its next start. It holds the record as the editor had
// it and the change flag of each setting line, so that a later save merges by the flags.
struct RecoveryRecord {
  std::string savedAt;  // local time, "YYYY-MM-DD HH:MM"
  OperatorChanges changed;
  ConfigRecord record;
  bool operator==(const RecoveryRecord&) const = default;
};

// A recovery file is named "GLIMCFG-" and a number ("GLIMCFG-1"), which no name typed at
// glimcfg's commands can be (an 8.3 name of more than eight characters has a dot); letter case
// aside. No such name ends as a temporary file does.
inline constexpr std::string_view kRecoveryFilePrefix = "GLIMCFG-";
bool isRecoveryFileName(std::string_view fileName);

// "YYYY-MM-DD HH:MM" of `when` in local time.
std::string recoveryTimeText(std::time_t when);

// The bytes of the file: a first line naming it, the time, the ten flags, the eleven lines of
// GLIMBER.CFG, and a last line with a check sum of everything before it. CR LF line ends.
std::string recoveryFileText(const RecoveryRecord& recovery);
// The record, or nothing when the bytes are not one whole recovery file (damaged, cut short,
// something else): never a part of one.
std::optional<RecoveryRecord> parseRecoveryFile(std::string_view bytes);

// The recovery files in the installation directory (`directory`, on the host), the newest first
// (by modification time, then by number). None when it cannot be read.
std::vector<std::filesystem::path> recoveryFiles(const std::filesystem::path& directory);
// The record a file holds, or nothing when it does not read back whole.
std::optional<RecoveryRecord> readRecoveryFile(const std::filesystem::path& path);

// Writes a new recovery file in `directory` under a name no other one has, through a temporary
// file beside it, while holding the installation lock; when another program keeps the lock for
// `lockWait`, it is written anyway (its name is its own). Returns its path; failures raise
// RunTimeError.
std::filesystem::path writeRecoveryFile(
    const std::filesystem::path& directory, const RecoveryRecord& recovery,
    std::chrono::milliseconds lockWait = std::chrono::seconds(1), FileOps& ops = hostFileOps());

}  // namespace glim
