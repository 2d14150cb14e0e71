#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/scripted_backend.h"

namespace glim {
namespace {

// A scripted back end on a clock the test sets, recording row 1 of every screen sent.
struct ClockedBackend {
  ClockedBackend() {
    backend.millisecondClock = [this] { return now; };
    backend.onPresent = [this](const Screen& screen) {
      std::string row;
      for (int c = 1; c <= 10; ++c) row += static_cast<char>(screen.cell(1, c).ch);
      sent.push_back(row);
    };
  }
  ScriptedBackend backend;
  std::int64_t now = 0;
  std::vector<std::string> sent;
};

// A redraw long after the last screen was sent goes out whole at the next wait: neither the
// cleared screen nor a half-drawn one is sent first.
TEST(ConsolePresent, ARedrawAfterAPauseIsSentOnlyWhole) {
  ClockedBackend clocked;
  Console console(clocked.backend);
  console.write("OLD SCREEN");
  clocked.backend.pressKeys("x");
  console.waitKey();
  const std::size_t sentBefore = clocked.sent.size();
  ASSERT_EQ(clocked.sent.back(), "OLD SCREEN");

  clocked.now = 5000;  // long work, then the screen is drawn afresh
  console.clearScreen();
  console.locate(1, 1);
  console.write("NEW");
  console.write(" SCREEN");
  EXPECT_EQ(clocked.sent.size(), sentBefore);
  clocked.backend.pressKeys("x");
  console.waitKey();
  EXPECT_EQ(clocked.sent.size(), sentBefore + 1);
  EXPECT_EQ(clocked.sent.back(), "NEW SCREEN");
}

// Progress written during long work is still sent as it goes, at most every 40 ms.
TEST(ConsolePresent, ProgressDuringLongWorkIsSentAtABoundedRate) {
  ClockedBackend clocked;
  Console console(clocked.backend);
  console.clearScreen();
  for (int i = 0; i < 100; ++i) {
    clocked.now += 4;
    console.locate(1, 1);
    console.write(std::to_string(1000 + i));
  }
  // 400 ms of work: about one screen per 40 ms.
  EXPECT_GE(clocked.sent.size(), 8u);
  EXPECT_LE(clocked.sent.size(), 11u);
}

}  // namespace
}  // namespace glim
