#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/environment.h"
#include "files/file_ops.h"
#include "files/text_file.h"
#include "messages/message_pass.h"

namespace glim {

// The random order of command 9: the draw, and the database written anew in that order.

// The old and the new label after each message written.
using ReorderProgress = std::function<void(const std::string&, const std::string&)>;

// Entry i (1..count) holds the number of the message that becomes message i; entry 0 is
// unused. Every draw is uniform over the numbers still in the pool. Seeded from the clock
// unless a seed is given.
std::vector<std::int16_t> drawRandomOrder(int count, std::optional<std::uint32_t> seed);

// Writes the lines ahead of the first separator line of the indexed database, then message
// order[i] under "@@" + label(i) for i = 1..count, into the new file ".<database>.new" beside
// the database (a TempFile); flushes it and renames it over the database at the DOS-style path
// `databasePath`. `progress` follows each message. Offsets that no longer fit the file are read
// again from it. Without any separator line the lines come out as they were. A failure names
// the file it came from. With `undo`, the commit keeps the old database for --undo.
class UndoKeeping;
void writeReordered(const std::string& databasePath, const DriveMap& drives, FileOps& ops,
                    TextReader& database, const MessageIndex& index,
                    const std::vector<std::int16_t>& order, const ReorderProgress& progress,
                    UndoKeeping* undo = nullptr);

}  // namespace glim
