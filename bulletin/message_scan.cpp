#include "bulletin/message_scan.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "base/host_errors.h"
#include "messages/message_database.h"

namespace glim {
namespace {

// Hands the lines of a file to `onLine` until it returns false. A line ends at CR LF, at a lone
// CR or at a lone LF. While `allLines()` is false, only lines that start with "@" are handed
// over: the rest is passed over by searching for "@" at a line start, which keeps a pass over a
// large database close to the speed of reading it. The first line is always handed over.
template <typename OnLine, typename AllLines>
void forEachLine(const std::filesystem::path& path, OnLine onLine, AllLines allLines) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) raiseHostError(errno, path);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};

  // Small enough to stay in the cache between the kernel's copy and the search.
  std::string block(1 << 17, '\0');
  std::string carry;  // the start of a line that goes on in the next block
  bool skipLf = false;
  bool searching = false;
  bool ended = false;
  char before = 0;  // the last byte of the previous block
  while (!ended) {
    ssize_t n = ::read(fd, block.data(), block.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      raiseHostError(errno, path);
    }
    if (n == 0) break;
    const char* base = block.data();
    std::size_t size = static_cast<std::size_t>(n);
    if (const void* eof = std::memchr(base, '\x1A', size)) {
      size = static_cast<std::size_t>(static_cast<const char*>(eof) - base);
      ended = true;
    }
    // The next CR and the next LF of this block, each searched for again only once passed: a
    // file without one of them is not searched to its end for every line.
    std::size_t nextCr = 0;
    std::size_t nextLf = 0;
    bool crKnown = false;
    bool lfKnown = false;
    auto next = [&](char byte, std::size_t from, std::size_t& at, bool& known) {
      if (!known || at < from) {
        const void* found = std::memchr(base + from, byte, size - from);
        at = found ? static_cast<std::size_t>(static_cast<const char*>(found) - base) : size;
        known = true;
      }
      return at;
    };
    std::size_t pos = 0;
    while (pos < size) {
      if (searching) {
        const void* at = std::memchr(base + pos, '@', size - pos);
        if (at == nullptr) {
          pos = size;
          break;
        }
        const std::size_t q = static_cast<std::size_t>(static_cast<const char*>(at) - base);
        const char b1 = q > 0 ? base[q - 1] : before;
        // A line starts after any line end: CR, LF or both.
        if (b1 != '\r' && b1 != '\n') {
          pos = q + 1;
          continue;
        }
        searching = false;
        skipLf = false;
        pos = q;
      }
      if (skipLf) {
        skipLf = false;
        if (base[pos] == '\n') ++pos;
        continue;
      }
      const std::size_t end =
          std::min(next('\r', pos, nextCr, crKnown), next('\n', pos, nextLf, lfKnown));
      if (end == size) {
        carry.append(base + pos, size - pos);
        break;
      }
      bool more;
      if (carry.empty()) {
        more = onLine(std::string_view(base + pos, end - pos));
      } else {
        carry.append(base + pos, end - pos);
        more = onLine(std::string_view(carry));
        carry.clear();
      }
      if (!more) return;
      pos = end + 1;
      skipLf = base[end] == '\r';  // a LF right after a CR belongs to the same line end
      searching = !allLines();
    }
    if (size > 0) before = base[size - 1];
  }
  if (!searching && !carry.empty()) onLine(std::string_view(carry));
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
