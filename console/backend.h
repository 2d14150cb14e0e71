#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "key_press.h"
#include "screen.h"

namespace glim {

// The PC's clock ticks per second, the unit of pauses and tones.
inline constexpr double kClockTicksPerSecond = 18.2065;

// The keyboard is gone (end of input, a read error, a hang-up): the program ends as if the
// operator had quit, saving nothing.
struct InputClosed {};

// Where the screen is shown and keys come from: a real terminal or a test script.
// A key is one byte, or two (0 and the PC scan code) for an extended key, marked when it came
// inside a bracketed paste.
class Backend {
 public:
  virtual ~Backend() = default;

  // Make the output show `screen`; only what changed since the last call needs to be sent.
  virtual void present(const Screen& screen) = 0;
  // A key if one is waiting; never blocks. May throw InputClosed.
  virtual std::optional<KeyPress> pollKey() = 0;
  // Blocks until a key arrives (an idle program uses no CPU). May throw InputClosed.
  virtual KeyPress waitKey() = 0;
  // Ctrl-Z at a key wait: give the terminal back to the shell and stop until continued, then
  // show the last screen again as it was.
  virtual void suspend() = 0;
  virtual void tone(int frequency, int ticks) = 0;
  // Waits ticks of the PC clock; keys typed meanwhile stay queued.
  virtual void sleepTicks(int ticks) = 0;
  // A monotonic clock in milliseconds, used to bound how often the screen is sent.
  virtual std::int64_t nowMilliseconds() = 0;
  // The program ends: restore the output. With leaveVisible the last screen stays readable
  // afterwards (an error report, the converter's result).
  virtual void shutdown(const Screen& screen, bool leaveVisible) = 0;
};

}  // namespace glim
