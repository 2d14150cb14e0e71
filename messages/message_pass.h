#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "files/file_ops.h"
#include "files/text_file.h"
#include "messages/message_format.h"

namespace glim {

// The two passes over the database that command 9 makes: the renumbering copy of the plain
// order, and the index of the random order.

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

// Copies the open database to the open work file, every separator line replaced by "@@" and
// its new label, the other lines byte for byte with CR LF ends; `progress` follows each line
// written. Closes both files; with `flushToDisk` the work file is flushed to the disk through
// `ops` (it is about to become the database). Stops without finishing the copy once a separator
// line past `limit` has been met.
RenumberResult renumberToWorkFile(TextReader& database, TextWriter& workFile,
                                  const CountProgress& progress, bool flushToDisk = true,
                                  int limit = kMaxMessages, FileOps& ops = hostFileOps());

// Reads the open database once and notes where each message's body starts; `progress`
// follows each line read, with the label the line would be renumbered under. Stops at the
// first separator line past `limit`. The file stays open.
MessageIndex indexMessages(TextReader& database, const CountProgress& progress,
                           int limit = kMaxMessages);

}  // namespace glim
