#include "bulletin/message_scan.h"

#include <fcntl.h>

#include <string_view>

#include "files/descriptor.h"
#include "files/line_splitter.h"
#include "messages/message_database.h"

namespace glim {
namespace {

// Hands the lines of a file to `onLine` until it returns false, by the lines of LineSplitter
// (Ctrl-Z ends the file). While `allLines()` is false, only lines that start with "@" are handed
// over: the rest is passed over by searching for "@" at a line start, which keeps a pass over a
// large database close to the speed of reading it. The first line is always handed over.
template <typename OnLine, typename AllLines>
void forEachLine(const std::filesystem::path& path, OnLine onLine, AllLines allLines) {
  const Descriptor file = Descriptor::open(path, O_RDONLY);
  // Small enough to stay in the cache between the kernel's copy and the search.
  LineSplitter lines(file, path, 1 << 17, CtrlZRule::EndsText);
  std::string_view line;
  while (lines.next(line)) {
    if (!onLine(line)) return;
    if (!allLines() && !lines.skipToLineStartingWith('@')) return;
  }
}

}  // namespace

void forEachDatabaseLine(const std::filesystem::path& hostPath,
                         const std::function<bool(std::string_view)>& onLine, bool separatorsOnly) {
  forEachLine(hostPath, onLine, [separatorsOnly] { return !separatorsOnly; });
}

MessageScan scanMessage(const std::filesystem::path& hostPath, int number, bool countAll) {
  MessageScan scan;
  enum class Phase { Seeking, Body, Counting } phase = Phase::Seeking;
  if (number <= 0) {
    // As locateMessage: the message starts at the beginning of the file.
    scan.found = true;
    phase = Phase::Body;
  }
  forEachLine(
      hostPath,
      [&](std::string_view line) {
        const bool separator = isSeparatorLine(line);
        if (separator) ++scan.separators;
        switch (phase) {
          case Phase::Seeking:
            // The number-th separator line, or a later one, whose number is not below the one
            // sought.
            if (separator && scan.separators >= number && separatorNumber(line) >= number) {
              scan.found = true;
              phase = Phase::Body;
            }
            return true;
          case Phase::Body:
            // Deliberately stricter than a separator line: "@@" anywhere ends the message.
            if (line.find("@@") != std::string_view::npos) {
              phase = Phase::Counting;
              return countAll;
            }
            scan.body.emplace_back(line);
            return true;
          case Phase::Counting:
            return true;
        }
        return true;
      },
      [&phase] { return phase == Phase::Body; });
  return scan;
}

}  // namespace glim
