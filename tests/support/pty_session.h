#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace glim::test {

// A child process on a pseudo-terminal of its own, for drivers that must see every byte a
// program sends to its terminal.
class PtySession {
 public:
  using Environment = std::vector<std::pair<std::string, std::string>>;

  // Runs `program` without arguments, with `environment` set on top of this process's.
  PtySession(const std::string& program, const Environment& environment, int rows = 25,
             int columns = 80);
  // Runs `child` in the new process; it should exec or _exit (returning ends it with 127).
  explicit PtySession(const std::function<void()>& child, int rows = 25, int columns = 80);
  // A child still running is hung up on (the terminal closes) and waited for.
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // False when forkpty failed (it has said why on stderr).
  bool started() const { return pid_ > 0; }
  // The terminal's master side, for a caller that polls it with other descriptors.
  int fd() const { return master_; }
  pid_t pid() const { return pid_; }

  // Writes `keys` to the terminal, as if typed; false when not all of it went.
  bool send(std::string_view keys);
  // What the program sends until it has been quiet for `quietMs`, or until `maxMs` have
  // passed (checked between reads; negative: no limit).
  std::string read(int quietMs, int maxMs = -1);
  // True when the last read ended because the program closed the terminal.
  bool closed() const { return closed_; }
  // Waits for the program to end; its wait status (once ended, the same again).
  int wait();

 private:
  void start(const std::function<void()>& child, int rows, int columns);

  int master_ = -1;
  pid_t pid_ = -1;
  bool closed_ = false;
  bool waited_ = false;
  int status_ = 0;
};

// Terminal output made readable: ESC as \e, other control bytes and DEL as \xNN; bytes of
// 0x80 and above are left as they are (UTF-8 shows as its characters).
std::string printable(std::string_view bytes);

}  // namespace glim::test
