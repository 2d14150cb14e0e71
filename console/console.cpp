#include "console.h"

#include <cmath>

#include "keys.h"

namespace glim {
namespace {
// During long work the screen is sent at most this often (25 times a second).
constexpr std::int64_t kPresentIntervalMs = 40;
// The tone of BEL (code 7) in a written text.
constexpr int kBellFrequency = 800;
constexpr int kBellTicks = 4;

bool isSuspendKey(const KeyPress& press) {
  return !press.pasted && press.key.size() == 1 && press.key[0] == keys::kCtrlZ;
}
}  // namespace

int Console::pauseTicks(double seconds) {
  return static_cast<int>(std::nearbyint(seconds * kClockTicksPerSecond));  // ties to even
}

void Console::presentIfDue() {
  std::int64_t now = backend_.nowMilliseconds();
  if (now - lastPresent_ >= kPresentIntervalMs) {
    backend_.present(screen_);
    lastPresent_ = now;
  }
}

void Console::present() {
  backend_.present(screen_);
  lastPresent_ = backend_.nowMilliseconds();
}

void Console::setTextScreen() {
  screen_.setColor(7, 0);
  screen_.clearScreen();
}

// A screen drawn afresh gets the whole interval before it is sent: the cleared screen itself
// is never sent before what is drawn on it, so a redraw after long work does not go out as a
// blank screen followed by everything again.
void Console::clearScreen() {
  screen_.clearScreen();
  lastPresent_ = backend_.nowMilliseconds();
}

void Console::locate(std::optional<int> row, std::optional<int> column) {
  screen_.locate(row, column);
}

void Console::showCursor(bool on) { screen_.showCursor(on); }

void Console::cursorShape(int start, int stop) { screen_.cursorShape(start, stop); }

void Console::setColor(std::optional<int> foreground, std::optional<int> background) {
  screen_.setColor(foreground, background);
}

void Console::write(std::string_view text) {
  int bells = screen_.write(text);
  for (int i = 0; i < bells; ++i) tone(kBellFrequency, kBellTicks);
  presentIfDue();
}

void Console::writeGlyphs(std::string_view text) {
  screen_.writeGlyphs(text);
  presentIfDue();
}

void Console::newLine() { screen_.newLine(); }

void Console::writeSpaces(int n) { screen_.writeSpaces(n); }

std::string Console::readKey() {
  presentIfDue();
  while (std::optional<KeyPress> press = backend_.pollKey()) {
    if (isSuspendKey(*press)) {
      backend_.suspend();
      return std::string();
    }
    if (!press->pasted) return press->key;
  }
  return std::string();
}

std::string Console::waitKey() {
  for (;;) {
    KeyPress press = waitKeyPress();
    if (!press.pasted) return press.key;
  }
}

KeyPress Console::waitKeyPress() {
  present();
  for (;;) {
    KeyPress press = backend_.waitKey();
    if (!isSuspendKey(press)) return press;
    backend_.suspend();
  }
}

void Console::tone(int frequency, int ticks) { backend_.tone(frequency, ticks); }

void Console::pause(double seconds) {
  present();
  backend_.sleepTicks(pauseTicks(seconds));
}

void Console::shutdown(bool leaveVisible) { backend_.shutdown(screen_, leaveVisible); }

}  // namespace glim
