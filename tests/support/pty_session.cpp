/*
 * Forks a child onto a new pseudo-terminal and keeps the master side, through which keys go in and
 * output is collected until a quiet spell, a time limit or the end of the terminal. The child's
 * wait status is collected once and kept.
 */
#include "tests/support/pty_session.h"

#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace glim::test {

PtySession::PtySession(const std::string& program, const Environment& environment, int rows,
                       int columns) {
  start(
      [&] {
        // This runs after the fork, so the parent's own environment stays as it was.
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      },
      rows, columns);
}

PtySession::PtySession(const std::function<void()>& child, int rows, int columns) {
  start(child, rows, columns);
}

void PtySession::start(const std::function<void()>& child, int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) {
    std::perror("forkpty");
    return;
  }
  if (pid_ == 0) {
    child();
    // Reached when the exec fails or the callback returns; _Exit keeps the child from running the
    // parent's exit handlers or flushing its copied stdio buffers.
    std::_Exit(127);
  }
}

PtySession::~PtySession() {
  // Closing comes before waiting: a child blocked on terminal input would otherwise never end, and
  // wait() would hang.
  if (master_ >= 0) ::close(master_);
  if (started()) wait();
}

bool PtySession::send(std::string_view keys) {
  return ::write(master_, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
}

std::string PtySession::read(int quietMs, int maxMs) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  std::string out;
  char buffer[65536];
  closed_ = false;
  for (;;) {
    if (maxMs >= 0 && Clock::now() - start >= std::chrono::milliseconds(maxMs)) return out;
    pollfd fd{master_, POLLIN, 0};
    // The quiet time starts afresh after each read, so with quietMs 200 and maxMs 1000 a poll
    // begun at 999 ms can last until about 1199.
    int ready = ::poll(&fd, 1, quietMs);
    if (ready == 0) return out;
    ssize_t n = ready < 0 ? -1 : ::read(master_, buffer, sizeof buffer);
    if (n <= 0) {
      closed_ = true;
      return out;
    }
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

int PtySession::wait() {
  if (!waited_ && started()) {
    waitpid(pid_, &status_, 0);
    waited_ = true;
  }
  return status_;
}

std::string printable(std::string_view bytes) {
  std::string s;
  // Unsigned, so that bytes from 0x80 up do not compare as negative and get escaped.
  for (unsigned char c : bytes) {
    if (c == 0x1b) {
      s += "\\e";
    } else if (c < 0x20 || c == 0x7f) {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02x", c);
      s += b;
    } else {
      s += static_cast<char>(c);
    }
  }
  return s;
}

}  // namespace glim::test
