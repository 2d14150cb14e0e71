/*
 * Gathers keyboard bytes and wake-ups with one poll call and keeps the decoded keys in a queue for
 * takeKey. Each pump waits once, answers a wake-up first, feeds the bytes read to the decoder and
 * then lets an unfinished sequence expire. Both the wait and the expiry are measured from the time
 * of the last byte.
 */
#include "terminal_input.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace glim {

std::int64_t steadyMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

TerminalInput::TerminalInput() {
  int fds[2];
  // Non-blocking, so that draining ends when the pipe is empty and a write to a full pipe cannot
  // stall.
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) throw std::runtime_error("cannot create a pipe");
  wakeRead_ = fds[0];
  wakeWrite_ = fds[1];
  lastByteMs_ = steadyMilliseconds();
}

TerminalInput::~TerminalInput() { closePipe(); }

void TerminalInput::closePipe() {
  if (wakeRead_ >= 0) ::close(wakeRead_);
  if (wakeWrite_ >= 0) ::close(wakeWrite_);
  // The -1 makes a second call harmless, as when the destructor follows an explicit close; the old
  // numbers may belong to other files by then.
  wakeRead_ = wakeWrite_ = -1;
}

void TerminalInput::drainWakes() {
  char buffer[64];
  while (wakeRead_ >= 0 && ::read(wakeRead_, buffer, sizeof buffer) > 0) {
  }
}

void TerminalInput::queue(const std::vector<KeyPress>& keys,
                          const std::function<bool(const KeyPress&)>& drop) {
  for (const KeyPress& key : keys)
    if (!drop(key)) queue_.push_back(key);
}

void TerminalInput::pump(int timeoutMs, const std::function<void()>& onWake,
                         const std::function<bool(const KeyPress&)>& drop) {
  int wait = timeoutMs;
  if (decoder_.pending()) {
    std::int64_t left = lastByteMs_ + decoder_.delayMs() - steadyMilliseconds();
    int leftMs = static_cast<int>(std::max<std::int64_t>(0, left));
    // With 30 ms of the delay left, a wait of 100 or without limit becomes 30, and a wait of 10
    // stays 10.
    wait = wait < 0 ? leftMs : std::min(wait, leftMs);
  }
  pollfd fds[2] = {{wakeRead_, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  // A closed input would be ready at every poll, so it is left out. A full queue leaves further
  // bytes unread; the limit is tested before the read, so one read can still pass it.
  nfds_t count = (closed_ || queue_.size() >= kMaxQueued) ? 1 : 2;
  int ready = ::poll(fds, count, wait);
  if (ready < 0 && errno != EINTR) closed_ = true;
  if (ready > 0 && fds[0].revents) {
    drainWakes();
    onWake();
  }
  if (ready > 0 && count == 2 && fds[1].revents) {
    // Tested before the hang-up flags, so bytes that arrived ahead of a hang-up are still read.
    if (fds[1].revents & POLLIN) {
      char buffer[1024];
      ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (n > 0) {
        std::int64_t now = steadyMilliseconds();
        queue(
            decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n)), now - lastByteMs_),
            drop);
        lastByteMs_ = now;
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        closed_ = true;
      }
    } else {
      closed_ = true;  // hung up or invalid
    }
  }
  if (decoder_.pending()) queue(decoder_.expire(steadyMilliseconds() - lastByteMs_), drop);
}

std::optional<KeyPress> TerminalInput::takeKey() {
  if (queue_.empty()) return std::nullopt;
  KeyPress key = queue_.front();
  queue_.pop_front();
  return key;
}

}  // namespace glim
