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
// two bytes "@@"), renumbered through the work file TEMP.DAT or reordered straight into a new
// file.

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

// What a pass over the database found.
struct RenumberResult {
  // Separator lines met. When the database holds more than the limit, the pass stops at the
  // first separator line past it and count is limit + 1.
  int count = 0;
  bool overLimit = false;
};

// Where the messages stand in the database, for writing them in another order.
struct MessageIndex : RenumberResult {
  // Byte offset just after separator line i + 1 (the start of its body).
  std::vector<std::uint64_t> messageStarts;
  // Where that body ends: the next separator line or the end of the text.
  std::vector<std::uint64_t> messageEnds;
  // Whether every line of that body ends in CR LF, so that its bytes are copied as they stand.
  std::vector<bool> crLfBodies;
  // The size of the database when it was indexed.
  std::uint64_t fileSize = 0;
};

// The latest label after each line (empty before the first separator line).
using CountProgress = std::function<void(const std::string&)>;
// The old and the new label after each message written.
using ReorderProgress = std::function<void(const std::string&, const std::string&)>;

// Copies the open database to the open work file, every separator line replaced by "@@" and
// its new label, the other lines byte for byte; `progress` follows each line written. Closes
// both files; with `flushToDisk` the work file is flushed to the disk (it is about to become
// the database). Stops without finishing the copy once a separator line past `limit` has been
// met.
RenumberResult renumberToWorkFile(TextReader& database, TextWriter& workFile,
                                  const CountProgress& progress, bool flushToDisk = true,
                                  int limit = kMaxMessages);

// Reads the open database once and notes where each message's body starts; `progress`
// follows each line read, with the label the line would be renumbered under. Stops at the
// first separator line past `limit`. The file stays open.
MessageIndex indexMessages(TextReader& database, const CountProgress& progress,
                           int limit = kMaxMessages);

// Entry i (1..count) holds the number of the message that becomes message i; entry 0 is
// unused. Every draw is uniform over the numbers still in the pool. Seeded from the clock
// unless a seed is given.
std::vector<std::int16_t> drawRandomOrder(int count, std::optional<std::uint32_t> seed);

// Random order, straight from the indexed database: writes the lines ahead of the first
// separator line, then message order[i] under "@@" + label(i) for i = 1..count, into the new
// file ".<database>.new" beside the database (a TempFile); flushes it and renames it over the
// database. `progress` follows each message. Offsets that no longer fit the file are read
// again from it. Without any separator line the lines come out as they were.
void writeReordered(const DatabaseFiles& files, TextReader& database, const MessageIndex& index,
                    const std::vector<std::int16_t>& order, const ReorderProgress& progress);

// What command 9 shows and asks while it works on the files.
class CountDisplay {
 public:
  virtual ~CountDisplay() = default;
  // Both files are open. True asks for the random order.
  virtual bool askRandomOrder() = 0;
  // The count begins; then the latest label after each line.
  virtual void countStarts() = 0;
  virtual void counted(const std::string& label) = 0;
  // The random order begins to be written; then each message's old and new label.
  virtual void reorderStarts() = 0;
  virtual void reordered(const std::string& oldLabel, const std::string& newLabel) = 0;
};

enum class CountOutcome {
  Done,
  // Nothing was changed: more than kMaxMessages messages.
  TooManyMessages,
  // Nothing was changed: the database is the work file, which opening would empty.
  DatabaseIsTheWorkFile,
};

struct CountReport {
  CountOutcome outcome = CountOutcome::Done;
  int count = 0;
};

// Command 9's file work. Opens the database for reading and creates the work file, asks the
// question, then counts and renumbers the messages, in file order through the work file, which
// then replaces the database, or in the random order drawn with `seed` (the clock when none).
// The database is complete under its name at every moment; whatever ends the work early (a
// refusal, a failure, Esc at the question) leaves neither the work file nor the new file.
CountReport countMessages(const DatabaseFiles& files, CountDisplay& display,
                          std::optional<std::uint32_t> seed);

}  // namespace glim
