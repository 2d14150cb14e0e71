/*
 * Converts a RecoveryRecord to checksummed text and back, and keeps such texts as numbered files
 * in one directory. recoveryFileText and parseRecoveryFile mirror each other line by line, so a
 * change to one needs the same change in the other. writeRecoveryFile claims a free number first,
 * then replaces the claimed file through a TempFile. recoveryFiles picks files by name and type
 * without opening them; their contents are checked only when readRecoveryFile hands them to
 * parseRecoveryFile.
 */
#include "config/recovery_record.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <system_error>

#include "base/host_errors.h"
#include "base/run_time_error.h"
#include "files/installation_lock.h"
#include "files/temp_file.h"
#include "files/text_file.h"

namespace glim {
namespace {

constexpr std::string_view kFirstLine = "GLIMCFG UNSAVED CHANGES 1";
constexpr std::string_view kLastLinePrefix = "END ";
// A recovery file is a few hundred bytes; anything far larger is something else.
constexpr std::uint64_t kMaxFileSize = 64 * 1024;
constexpr int kMaxNumber = 99999;

// The flags in the order of the main screen's setting lines, [1] ... [9], [0].
std::array<bool OperatorChanges::*, 10> flagFields() {
  // Writer and parser both index the flags by this order. After swapping two entries, an older
  // file would still pass its check sum, but its flags would land on the wrong settings.
  return {&OperatorChanges::colorOutputFile, &OperatorChanges::monoOutputFile,
          &OperatorChanges::destinationPath, &OperatorChanges::databaseFile,
          &OperatorChanges::prefaceText,     &OperatorChanges::displayOptions,
          &OperatorChanges::blankLines,      &OperatorChanges::retrievalMode,
          &OperatorChanges::messageCount,    &OperatorChanges::nextMessage};
}

std::uint32_t checkSum(std::string_view bytes) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (char c : bytes) {
    // Plain char may be signed: without the cast a byte such as 0x82 could be widened with its
    // high bits set, and the sum would differ between platforms.
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

std::string hex8(std::uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

bool isDigitText(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "YYYY-MM-DD HH:MM" with plausible fields.
bool isTimeText(std::string_view text) {
  if (text.size() != 16 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':')
    return false;
  for (std::size_t at : {0u, 5u, 8u, 11u, 14u}) {
    const std::size_t length = at == 0 ? 4 : 2;
    if (!isDigitText(text.substr(at, length))) return false;
  }
  auto field = [&](std::size_t at) { return std::stoi(std::string(text.substr(at, 2))); };
  return field(5) >= 1 && field(5) <= 12 && field(8) >= 1 && field(8) <= 31 && field(11) <= 23 &&
         field(14) <= 59;
}

// The lines of `bytes`, each ended by CR LF; nothing when a line ends otherwise.
std::optional<std::vector<std::string_view>> crLfLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find_first_of("\r\n");
    // A lone CR, a lone LF or text after the last CR LF fails here. Empty input never enters the
    // loop and gives an empty list, which the parser's line count then rejects.
    if (end == std::string_view::npos || bytes.substr(end, 2) != "\r\n") return std::nullopt;
    lines.push_back(bytes.substr(0, end));
    bytes.remove_prefix(end + 2);
  }
  return lines;
}

std::optional<std::int16_t> numberLine(std::string_view line) {
  const std::size_t begin = line.find_first_not_of(' ');
  if (begin == std::string_view::npos) return std::nullopt;
  const std::size_t end = line.find_last_not_of(' ');
  try {
    const std::int16_t value = numberFromText(line.substr(begin, end + 1 - begin));
    // Only the exact spelling that numberLineText gives is accepted: the value is turned back into
    // text and compared with the whole line, spaces included.
    if (numberLineText(value) == line) return value;
  } catch (const RunTimeError&) {
  }
  return std::nullopt;
}

// Needs a path whose name passed isRecoveryFileName: stoi then sees one to five digits and can
// neither throw nor overflow. Leading zeros are dropped, so "GLIMCFG-007" gives 7.
int numberOf(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  return std::stoi(name.substr(kRecoveryFilePrefix.size()));
}

}  // namespace

bool isRecoveryFileName(std::string_view fileName) {
  if (fileName.size() <= kRecoveryFilePrefix.size()) return false;
  for (std::size_t i = 0; i < kRecoveryFilePrefix.size(); ++i) {
    char c = fileName[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kRecoveryFilePrefix[i]) return false;
  }
  const std::string_view number = fileName.substr(kRecoveryFilePrefix.size());
  return number.size() <= 5 && isDigitText(number);
}

std::string recoveryTimeText(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
  return text;
}

std::string recoveryFileText(const RecoveryRecord& recovery) {
  std::string text(kFirstLine);
  text += "\r\n" + recovery.savedAt + "\r\n";
  for (bool OperatorChanges::*flag : flagFields()) text += recovery.changed.*flag ? '1' : '0';
  text += "\r\n" + configFileText(recovery.record);
  // The sum is taken before this line is appended, so it covers everything up to and including the
  // CR LF that ends the last configuration line.
  text += std::string(kLastLinePrefix) + hex8(checkSum(text)) + "\r\n";
  return text;
}

std::optional<RecoveryRecord> parseRecoveryFile(std::string_view bytes) {
  const auto lines = crLfLines(bytes);
  // First line, time, flags, eleven configuration lines and the end line: 1 + 1 + 1 + 11 + 1 = 15.
  // The fixed indexes below rely on this count.
  if (!lines || lines->size() != 15) return std::nullopt;
  const std::vector<std::string_view>& line = *lines;
  // Where the end line starts. An intact one has 4 + 8 characters and a CR LF, so in a file of 300
  // bytes the sum covers the first 286.
  const std::size_t body = bytes.size() - line[14].size() - 2;
  if (line[0] != kFirstLine ||
      line[14] != std::string(kLastLinePrefix) + hex8(checkSum(bytes.substr(0, body))))
    return std::nullopt;
  RecoveryRecord recovery;
  if (!isTimeText(line[1])) return std::nullopt;
  recovery.savedAt = std::string(line[1]);
  if (line[2].size() != 10) return std::nullopt;
  bool any = false;
  for (std::size_t i = 0; i < 10; ++i) {
    if (line[2][i] != '0' && line[2][i] != '1') return std::nullopt;
    recovery.changed.*flagFields()[i] = line[2][i] == '1';
    any = any || line[2][i] == '1';
  }
  if (!any) return std::nullopt;  // nothing was pending: no file is written so
  ConfigRecord& r = recovery.record;
  std::string* texts[] = {&r.colorOutputFile, &r.monoOutputFile, &r.destinationPath,
                          &r.databaseFile,    &r.prefaceText,    &r.displayOptions};
  for (std::size_t i = 0; i < 6; ++i) *texts[i] = std::string(line[3 + i]);
  std::int16_t* numbers[] = {&r.leadingBlankLines, &r.trailingBlankLines, &r.retrievalMode,
                             &r.messageCount, &r.nextMessage};
  for (std::size_t i = 0; i < 5; ++i) {
    const std::optional<std::int16_t> value = numberLine(line[9 + i]);
    if (!value) return std::nullopt;
    *numbers[i] = *value;
  }
  return recovery;
}

std::vector<std::filesystem::path> recoveryFiles(const std::filesystem::path& directory) {
  struct Found {
    std::filesystem::path path;
    std::filesystem::file_time_type modified;
    int number;
  };
  std::vector<Found> found;
  std::error_code error;
  // With the error code given, a directory that cannot be opened yields an empty range and so an
  // empty result, not an exception.
  for (const auto& entry : std::filesystem::directory_iterator(
           directory.empty() ? std::filesystem::path(".") : directory, error)) {
    const std::string name = entry.path().filename().string();
    if (!isRecoveryFileName(name)) continue;
    std::error_code statError;
    if (!entry.is_regular_file(statError)) continue;
    // If the time cannot be read, last_write_time gives the earliest possible time, so the file is
    // still listed but sorts last.
    found.push_back({entry.path(), entry.last_write_time(statError), numberOf(entry.path())});
  }
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return a.modified != b.modified ? a.modified > b.modified : a.number > b.number;
  });
  std::vector<std::filesystem::path> paths;
  for (const Found& f : found) paths.push_back(f.path);
  return paths;
}

std::optional<RecoveryRecord> readRecoveryFile(const std::filesystem::path& path) {
  try {
    TextReader reader(path);
    const std::uint64_t size = reader.size();
    if (size > kMaxFileSize) return std::nullopt;
    std::string bytes;
    reader.readBytesAt(0, static_cast<std::size_t>(size), bytes);
    reader.close();
    return parseRecoveryFile(bytes);
  } catch (const RunTimeError&) {
    return std::nullopt;
  }
}

std::filesystem::path writeRecoveryFile(const std::filesystem::path& directory,
                                        const RecoveryRecord& recovery,
                                        std::chrono::milliseconds lockWait, FileOps& ops) {
  // Busy after the wait: another program keeps the installation, and the file goes in anyway,
  // as its name is its own.
  const LockAttempt lock = tryInstallationLock(directory, lockWait);
  // The lowest free number is claimed with an exclusive create, so that two editors ending
  // together never take one name; the claimed file is then replaced with the record whole.
  for (int number = 1; number <= kMaxNumber; ++number) {
    const std::filesystem::path path =
        directory / (std::string(kRecoveryFilePrefix) + std::to_string(number));
    // A number already in use is skipped: with 1 and 3 taken, 2 is claimed.
    if (!claimNewFile(path)) continue;
    // Takes the claimed file away again when a later step throws, so that a failed save does not
    // leave an empty recovery file behind. Declared before temp, it is destroyed after it.
    struct Unclaim {
      const std::filesystem::path& path;
      bool armed = true;
      ~Unclaim() {
        std::error_code ignored;
        if (armed) std::filesystem::remove(path, ignored);
      }
    } unclaim{path};
    TempFile temp(path);
    temp.write(recoveryFileText(recovery));
    temp.syncAndClose(ops);
    temp.commit(ops);
    // Only now does the name hold the finished record; left armed, the guard would delete it on
    // return.
    unclaim.armed = false;
    return path;
  }
  raiseHostError(EEXIST, directory / kRecoveryFilePrefix);
}

}  // namespace glim
