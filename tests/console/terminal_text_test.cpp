/*
 * Checks how a drawn Screen becomes plain text. The first tests pass one sample screen through
 * screenText, with and without a function that names cell colours. The last draws through a
 * Console on the plain back end, where reading a key throws and the text comes out at shutdown.
 */
#include "console/terminal_text.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/plain_output_backend.h"

namespace glim {
namespace {

Screen sample() {
  Screen screen;
  screen.locate(2, 3);
  screen.setColor(14, 1);
  screen.write("\xC9\xCD\xBB hi");  // box corners and a text
  screen.setColor(7, 0);
  screen.write("   ");  // trailing blanks
  // Row 3 stays untouched between the two drawn rows, so the coloured output must show it as an
  // empty line.
  screen.locate(4, 1);
  screen.setColor(7, 4);
  screen.write("  ");  // blanks on blue
  return screen;
}

TEST(ScreenText, PlainRowsDropTrailingBlanksAndEmptyRows) {
  EXPECT_EQ(screenText(sample(), nullptr), "\n  ╔═╗ hi\n");
  EXPECT_EQ(screenText(Screen(), nullptr), "");
}

TEST(ScreenText, ColouredRowsKeepColouredBlanksAndEndPlain) {
  auto colors = [](const Cell& cell) {
    const std::string fg = std::to_string(cell.fg), bg = std::to_string(cell.bg);
    return "<" + fg + "/" + bg + ">";
  };
  EXPECT_EQ(screenText(sample(), colors), "\n<7/0>  <14/1>╔═╗ hi<7/0>\n\n<7/4>  <7/0>\n");
}

TEST(PlainOutputBackend, NeedsNoKeyboardAndPrintsTheLastScreen) {
  auto backend = openPlainOutputBackend();
  Console console(*backend);
  console.setTextScreen();
  console.locate(3, 5);
  console.write("Converted \x01");
  EXPECT_FALSE(backend->pollKey());
  EXPECT_THROW(backend->waitKey(), InputClosed);
  std::int64_t before = backend->nowMilliseconds();
  console.pause(5);  // skipped
  EXPECT_LT(backend->nowMilliseconds() - before, 1000);
  // Capturing starts just before shutdown, so the expected text must be printed by that call. Row
  // 3, column 5 gives two line breaks and four blanks.
  testing::internal::CaptureStdout();
  console.shutdown(true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n\n    Converted ☺\n");
}

}  // namespace
}  // namespace glim
