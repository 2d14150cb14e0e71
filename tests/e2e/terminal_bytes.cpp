// Measures what the terminal back end sends: it runs the back end on a pseudo-terminal of
// 80 x 25 and counts the bytes of each step. Fails when an unchanged screen sends anything or
// a one-character change sends more than a cursor move, the attributes and the glyph.
// Usage: terminal_bytes [TERM [show]]     (default xterm-256color; show: print the bytes)
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/terminal.h"
#include "tests/support/pty_session.h"

namespace {

constexpr const char* kSteps[] = {"start (alternate screen, modes, clear)",
                                  "full 80x25 screen, every cell set",
                                  "same screen again",
                                  "one character changed",
                                  "every cell changed",
                                  "end"};

void fillScreen(glim::Console& console, char base) {
  for (int row = 1; row <= 25; ++row) {
    console.locate(row, 1);
    for (int column = 1; column <= 80; column += 10) {
      console.setColor((row + column / 10) % 16, (row / 3) % 8);
      std::string run;
      for (int k = 0; k < 10; ++k) run += static_cast<char>(base + (row + column + k) % 26);
      if (row == 25 && column == 71) run.pop_back();  // the last cell would scroll
      console.write(run);
    }
  }
}

// The child: one step per line it reads from `go`, a line on `done` after each.
[[noreturn]] void child(int go, int done) {
  auto step = [&] {
    char c;
    if (::read(go, &c, 1) != 1) std::_Exit(1);
  };
  auto stepDone = [&] {
    if (::write(done, "x", 1) != 1) std::_Exit(1);
  };
  step();
  auto backend = glim::openTerminalBackend(glim::readEnvironment());
  glim::Console console(*backend);
  console.setTextScreen();
  console.present();
  stepDone();
  step();
  fillScreen(console, 'A');
  console.present();
  stepDone();
  step();
  console.present();
  stepDone();
  step();
  console.locate(12, 40);
  console.setColor(14, 1);
  console.write("#");
  console.present();
  stepDone();
  step();
  fillScreen(console, 'a');
  console.present();
  stepDone();
  step();
  console.shutdown(false);
  stepDone();
  std::_Exit(0);
}

// Reads the pty until it has been quiet for a while; with `show`, prints what came.
std::size_t drain(glim::test::PtySession& pty, bool show) {
  std::string got = pty.read(150);
  if (show) std::fputs(glim::test::printable(got).c_str(), stdout);
  return got.size();
}

}  // namespace

int main(int argc, char** argv) {
  setenv("TERM", argc > 1 ? argv[1] : "xterm-256color", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  int go[2], done[2];
  if (pipe(go) != 0 || pipe(done) != 0) return 2;
  glim::test::PtySession pty([&] { child(go[0], done[1]); });
  if (!pty.started()) return 2;
  bool show = argc > 2;
  std::vector<std::size_t> bytes;
  for (std::size_t i = 0; i < std::size(kSteps); ++i) {
    if (::write(go[1], "x", 1) != 1) return 2;
    char c;
    // Keep the pty drained while the child writes, so it never blocks.
    for (;;) {
      pollfd fds[2] = {{done[0], POLLIN, 0}, {pty.fd(), POLLIN, 0}};
      ::poll(fds, 2, -1);
      if (fds[0].revents) break;
      if (bytes.size() <= i) bytes.resize(i + 1, 0);
      bytes[i] += drain(pty, show && i == 3);
    }
    if (::read(done[0], &c, 1) != 1) return 2;
    if (bytes.size() <= i) bytes.resize(i + 1, 0);
    bytes[i] += drain(pty, show && i == 3);
  }
  int status = pty.wait();
  std::printf("TERM=%s\n", getenv("TERM"));
  for (std::size_t i = 0; i < std::size(kSteps); ++i)
    std::printf("%6zu bytes  %s\n", bytes[i], kSteps[i]);
  bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && bytes[2] == 0 && bytes[3] > 0 &&
            bytes[3] <= 48 && bytes[1] > 2000;
  std::printf("%s\n", ok ? "PASS" : "FAIL");
  return ok ? 0 : 1;
}
