#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace glim {

// One message of the database as the preview finds it (locateMessage), read in one pass over the
// file in large blocks, with the database's line rules (CR LF, a lone CR or a lone LF ends a
// line, Ctrl-Z ends the file).
struct MessageScan {
  // A separator line that starts the message was found.
  bool found = false;
  // The body lines: up to the end of the file or the first line that holds "@@".
  std::vector<std::string> body;
  // Separator lines in the whole file; counted only with `countAll`, else those met so far.
  int separators = 0;
};

// Hands every line of the file to `onLine` until it returns false; with `separatorsOnly` just the
// first line and those that start with "@", which is much faster. Raises RunTimeError with the
// mapped code when the file cannot be read.
void forEachDatabaseLine(const std::filesystem::path& hostPath,
                         const std::function<bool(std::string_view)>& onLine,
                         bool separatorsOnly = false);

// Raises RunTimeError with the mapped code when the file cannot be read (53 when it is missing).
// Without `countAll` the read stops after the message's body.
MessageScan scanMessage(const std::filesystem::path& hostPath, int number, bool countAll);

}  // namespace glim
