#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "key_decoder.h"
#include "key_press.h"

namespace glim {

std::int64_t steadyMilliseconds();

// The keys from standard input, decoded and queued, and the wake-ups of the signal handlers
// through a pipe: one poll(2) waits for both and for the end of the Esc delay.
class TerminalInput {
 public:
  // Throws std::runtime_error when the pipe cannot be made.
  TerminalInput();
  ~TerminalInput();
  TerminalInput(const TerminalInput&) = delete;
  TerminalInput& operator=(const TerminalInput&) = delete;

  // Where the signal handlers write.
  int wakeFd() const { return wakeWrite_; }
  void setDecoder(KeyDecoder decoder) { decoder_ = std::move(decoder); }

  // One wait for input, a wake-up or the end of the Esc delay; at most timeoutMs (-1: no
  // limit). A wake-up calls onWake before any key is queued; keys for which drop says so are
  // not queued.
  void pump(int timeoutMs, const std::function<void()>& onWake,
            const std::function<bool(const KeyPress&)>& drop);
  std::optional<KeyPress> takeKey();
  // No more keys will come: end of input, a read error, a hang-up, or the end of the program.
  bool closed() const { return closed_; }
  void close() { closed_ = true; }
  // Empties the wake pipe.
  void drainWakes();
  void closePipe();

 private:
  static constexpr std::size_t kMaxQueued = 4096;

  void queue(const std::vector<KeyPress>& keys, const std::function<bool(const KeyPress&)>& drop);

  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  bool closed_ = false;
  KeyDecoder decoder_;
  std::int64_t lastByteMs_ = 0;
  std::deque<KeyPress> queue_;
};

}  // namespace glim
