#include "bulletin/message_scan.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "config/host_errors.h"
#include "config/message_database.h"

namespace glim {
namespace {

// Hands every line of a file to `onLine` until it returns false.
template <typename OnLine>
void forEachLine(const std::filesystem::path& path, OnLine onLine) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) raiseHostError(errno, path);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};

  std::string block(1 << 20, '\0');
  std::string carry;  // the start of a line that goes on in the next block
  bool skipLf = false;
  bool ended = false;
  while (!ended) {
    ssize_t n = ::read(fd, block.data(), block.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      raiseHostError(errno, path);
    }
    if (n == 0) break;
    std::string_view data(block.data(), static_cast<std::size_t>(n));
    if (const void* eof = std::memchr(data.data(), '\x1A', data.size())) {
      data = data.substr(0, static_cast<std::size_t>(static_cast<const char*>(eof) - data.data()));
      ended = true;
    }
    if (skipLf && !data.empty()) {
      if (data[0] == '\n') data.remove_prefix(1);
      skipLf = false;
    }
    while (!data.empty()) {
      const void* cr = std::memchr(data.data(), '\r', data.size());
      if (cr == nullptr) {
        carry.append(data);
        break;
      }
      std::size_t end = static_cast<std::size_t>(static_cast<const char*>(cr) - data.data());
      bool more;
      if (carry.empty()) {
        more = onLine(data.substr(0, end));
      } else {
        carry.append(data.substr(0, end));
        more = onLine(std::string_view(carry));
        carry.clear();
      }
      if (!more) return;
      data.remove_prefix(end + 1);
      if (data.empty()) {
        skipLf = true;
      } else if (data[0] == '\n') {
        data.remove_prefix(1);
      }
    }
  }
  if (!carry.empty()) onLine(std::string_view(carry));
}

}  // namespace

void forEachDatabaseLine(const std::filesystem::path& hostPath,
                         const std::function<bool(std::string_view)>& onLine) {
  forEachLine(hostPath, onLine);
}

MessageScan scanMessage(const std::filesystem::path& hostPath, int number, bool countAll) {
  MessageScan scan;
  enum class Phase { Seeking, Body, Counting } phase = Phase::Seeking;
  if (number <= 0) {
    // As locateMessage: the message starts at the beginning of the file.
    scan.found = true;
    phase = Phase::Body;
  }
  forEachLine(hostPath, [&](std::string_view line) {
    const bool separator = isSeparatorLine(line);
    if (separator) ++scan.separators;
    switch (phase) {
      case Phase::Seeking:
        // The number-th separator line, or a later one, whose number is not below the one sought.
        if (separator && scan.separators >= number && separatorNumber(line) >= number) {
          scan.found = true;
          phase = Phase::Body;
        }
        return true;
      case Phase::Body:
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
  });
  return scan;
}

}  // namespace glim
