#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/file_ops.h"
#include "config/text_file.h"

namespace glim {

// The message database: a text file whose messages each begin with a separator line (first
// two bytes "@@"), renumbered and reordered through the work file TEMP.DAT.

// Three-digit labels and the reordering tables stop here.
inline constexpr int kMaxMessages = 999;

// Only the first two bytes decide.
bool isSeparatorLine(std::string_view line);

// The decimal number padded on the left with "0" to three characters (1000 keeps four digits).
std::string formatMessageNumber(int number);

// The last three characters of a separator line read as a decimal number: leading blanks are
// skipped, and a text that does not then begin with a digit gives 0.
int separatorNumber(std::string_view line);

// Reads lines until a separator line has been read or the file is at its end; returns the last
// line read (empty when none could be read).
std::string skipPastSeparator(TextReader& file);

// Positions the file so that the next line read is the first body line of message `number`
// (or the file is at its end). A number of 0 or less leaves the file where it is, which is its
// beginning for a freshly opened file.
void locateMessage(TextReader& file, int number);

// The files that command 9 works on, as DOS-style paths, and where every open is recorded.
struct DatabaseFiles {
  std::string databasePath;
  std::string workFilePath;
  // Set to the DOS-style path of each file just before it is opened.
  std::string* fileBeingOpened = nullptr;
  FileOps* files = nullptr;
};

// Records the path as the file being opened, then opens it for reading (error 53 when it is
// missing).
std::unique_ptr<TextReader> openDatabaseReader(const std::string& dosPath,
                                               std::string& fileBeingOpened);

// What the renumbering pass found.
struct RenumberResult {
  // Separator lines renumbered. When the database holds more than the limit, the pass stops at
  // the first separator line past it and count is limit + 1.
  int count = 0;
  bool overLimit = false;
  // Byte offset in the work file just after separator line i + 1 (the start of its body).
  std::vector<std::uint64_t> messageStarts;
  // Bytes written to the work file.
  std::uint64_t workFileSize = 0;
};

// Copies the open database to the open work file, every separator line replaced by "@@" and
// its new label, the other lines byte for byte. `progress` is told the latest label after each
// line written (empty before the first separator line). Closes both files; with `flushToDisk`
// the work file is flushed to the disk (it is about to become the database). Stops without
// finishing the copy once a separator line past `limit` has been met.
RenumberResult renumberToWorkFile(TextReader& database, TextWriter& workFile,
                                  const std::function<void(const std::string&)>& progress,
                                  bool flushToDisk = true, int limit = kMaxMessages);

// Plain order: the flushed work file is renamed over the database, so the database is complete
// under its name at every moment.
void replaceDatabase(const DatabaseFiles& files);

// Entry i (1..count) holds the work-file number of the message that becomes message i; entry 0
// is unused. Every draw is uniform over the numbers still in the pool. Seeded from the clock
// unless a seed is given.
std::vector<std::int16_t> drawRandomOrder(int count, std::optional<std::uint32_t> seed);

// Random order: writes the lines ahead of the first separator line, then message order[i]
// under "@@" + label(i) for i = 1..count, into a new file next to the database; flushes it,
// renames it over the database, then deletes the work file. `progress` gets the old and the
// new label after each message. Without any separator line the lines come out as they were.
void writeReordered(const DatabaseFiles& files, const RenumberResult& pass,
                    const std::vector<std::int16_t>& order,
                    const std::function<void(const std::string&, const std::string&)>& progress);

}  // namespace glim
