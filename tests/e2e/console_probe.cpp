// A small program on the real terminal back end, driven by the end-to-end tests in tmux.
// It draws a box, a centred text and every glyph byte, then shows each key it reads on row
// 20 as "KEY <n>: <byte> <byte>". Keys with a meaning:
//   q  end, leaving nothing behind      v  end with the last screen left readable
//   s  pause two seconds (keys typed meanwhile must stay queued)
//   c  crash (SIGSEGV)                  a  abort
#include <csignal>
#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/terminal.h"
#include "screens/screen_helpers.h"

namespace {

void showKey(glim::Console& console, int count, const std::string& key) {
  std::string line = "KEY " + std::to_string(count) + ":";
  for (unsigned char c : key) line.append(" ").append(std::to_string(c));
  console.setColor(7, 0);
  console.locate(20, 1);
  console.writeSpaces(79);
  console.locate(20, 1);
  console.write(line);
}

void drawGlyphs(glim::Console& console) {
  std::string low;
  for (int b = 1; b < 32; ++b)
    if (b != 7 && b != 9 && b != 10 && b != 11 && b != 12 && b != 13 && b < 28) low += char(b);
  std::string high1, high2;
  for (int b = 127; b < 192; ++b) high1 += char(b);
  for (int b = 192; b < 256; ++b) high2 += char(b);
  console.setColor(7, 0);
  console.locate(12, 1);
  console.write(low);
  console.locate(13, 1);
  console.write(high1);
  console.locate(14, 1);
  console.write(high2);
}

}  // namespace

int main() {
  if (!glim::onTerminal()) {
    std::fprintf(stderr, "console_probe: needs a terminal\n");
    return 2;
  }
  auto backend = glim::openTerminalBackend(glim::readEnvironment());
  glim::Console console(*backend);
  console.setTextScreen();
  glim::BoxStyle style = glim::BoxStyle::Double;
  glim::drawBox(console, style, 10, 70, 3, 9);
  console.locate(6);
  console.setColor(14, 1);
  glim::printCentered(console, "PROBE READY");
  console.setColor(15, 4);
  console.locate(8, 20);
  console.write("blinking");
  console.setColor(16 + 10, 0);
  console.locate(8, 30);
  console.write("BLINK");
  drawGlyphs(console);
  console.setColor(7, 0);
  console.locate(20, 1);
  console.write("KEY 0:");
  console.showCursor(true);
  int count = 0;
  try {
    for (;;) {
      std::string key = console.waitKey();
      showKey(console, ++count, key);
      if (key == "q") {
        console.shutdown(false);
        return 0;
      }
      if (key == "v") {
        console.shutdown(true);
        return 0;
      }
      if (key == "s") {
        console.locate(22, 1);
        console.write("SLEEPING");
        console.pause(2.0);
        console.locate(22, 1);
        console.write("AWAKE   ");
      }
      if (key == "c") std::raise(SIGSEGV);
      if (key == "a") std::abort();
    }
  } catch (const glim::InputClosed&) {
    console.shutdown(false);
    glim::dieOfEndingSignal();
    std::fprintf(stderr, "console_probe: input closed\n");
    return 3;
  }
}
