#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "backend.h"
#include "screen.h"

namespace glim {

// The console operations both programs draw and read keys with: a Screen shown through a
// Backend. The screen is sent out when the program waits for a key, pauses or ends, and at a
// bounded rate while it works.
class Console {
 public:
  explicit Console(Backend& backend) : backend_(backend) {}

  void setTextScreen();
  void clearScreen();
  void locate(std::optional<int> row, std::optional<int> column = std::nullopt);
  void showCursor(bool on);
  void cursorShape(int start, int stop);
  void setColor(std::optional<int> foreground, std::optional<int> background = std::nullopt);
  void write(std::string_view text);
  // Every byte as its glyph, control codes included: for text read from files.
  void writeGlyphs(std::string_view text);
  void newLine();
  void writeSpaces(int n);
  int cursorRow() const { return screen_.cursorRow(); }
  // The keys the operator typed. Pasted keys are passed over: no one-key question takes
  // pasted text as its answer. A typed Ctrl-Z suspends the program and is no key.
  // Never waits: the empty text when no key is waiting.
  std::string readKey();
  // Blocks until a key arrives.
  std::string waitKey();
  // Blocks until a key arrives, typed or pasted (for line input); Ctrl-Z as in waitKey.
  KeyPress waitKeyPress();
  void tone(int frequency, int ticks);
  // seconds x kClockTicksPerSecond ticks, rounded ties-to-even; keys typed meanwhile stay
  // queued.
  void pause(double seconds);

  // Sends the screen now.
  void present();
  // The program ends; see Backend::shutdown.
  void shutdown(bool leaveVisible);

  const Screen& screen() const { return screen_; }
  Backend& backend() { return backend_; }

  // Ticks of a pause of `seconds`.
  static int pauseTicks(double seconds);

 private:
  void presentIfDue();

  Backend& backend_;
  Screen screen_;
  std::int64_t lastPresent_ = -1000000;
};

}  // namespace glim
