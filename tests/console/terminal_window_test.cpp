/*
 * Checks which row of the 25-row screen appears first when the terminal may be shorter. Each table
 * case draws on a fresh Screen and compares firstShownRow with the expected row. A separate test
 * scrolls, fills and clears one Screen, to show that the answer follows its present contents.
 */
#include "console/terminal_window.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace glim {
namespace {

struct WindowCase {
  std::string name;
  std::function<void(Screen&)> draw;
  int terminalRows;
  int firstRow;
};

// googletest finds this by its name and prints the case name in failure messages, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.name; }

void mainScreenLike(Screen& s) {
  s.locate(2, 2);
  s.setColor(12, 0);
  s.write("\xC9\xCD\xCD\xBB");
  s.locate(21, 29);
  s.setColor(7, 0);
  s.write("Configuration Command: ");
  s.showCursor(true);
}

// With 24 terminal rows the window covers rows 1-24 or 2-25, so anything visible on row 25 gives
// 25 - 24 + 1 = 2. From 25 rows on everything fits and the answer stays 1.
const std::vector<WindowCase> kCases = {
    {"EmptyScreenOn24Rows", [](Screen&) {}, 24, 1},
    {"MainScreenOn24Rows", mainScreenLike, 24, 1},
    {"TextOnRow25",
     [](Screen& s) {
       s.locate(25, 1);
       s.write("end");
     },
     24, 2},
    {"GlyphInColumn79OfRow25",
     [](Screen& s) {
       s.locate(25, 79);
       s.writeGlyphs("\xCD");
     },
     24, 2},
    {"ColouredBlankOnRow25",
     [](Screen& s) {
       s.locate(25, 10);
       s.setColor(7, 1);
       s.writeSpaces(1);
     },
     24, 2},
    {"VisibleCursorOnBlankRow25",
     [](Screen& s) {
       s.locate(25, 1);
       s.showCursor(true);
     },
     24, 2},
    {"HiddenCursorOnBlankRow25",
     [](Screen& s) {
       s.locate(25, 1);
       s.showCursor(false);
     },
     24, 1},
    {"BlinkingSpaceOnBlackIsBlank",
     [](Screen& s) {
       s.locate(25, 5);
       // Colour 23 is 16 + 7, blinking 7. A space shows no foreground, so on background 0 nothing
       // is visible and row 25 doesn't count.
       s.setColor(23, 0);
       s.writeSpaces(3);
     },
     24, 1},
    {"TextOnRow25On25Rows",
     [](Screen& s) {
       s.locate(25, 1);
       s.write("end");
     },
     25, 1},
    {"TextOnRow25On50Rows",
     [](Screen& s) {
       s.locate(25, 1);
       s.write("end");
     },
     50, 1},
};

class FirstShownRow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(FirstShownRow, ChoosesTheWindow) {
  Screen screen;
  GetParam().draw(screen);
  EXPECT_EQ(firstShownRow(screen, GetParam().terminalRows), GetParam().firstRow);
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(All, FirstShownRow, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<WindowCase>& info) {
                           return info.param.name;
                         });

TEST(FirstShownRowAfterScrolling, RowTwentyFiveWrittenThenClearedReturnsToTheTop) {
  Screen screen;
  // Thirty lines are more than the 25 rows hold, so the screen has scrolled before row 25 is
  // written directly.
  for (int i = 0; i < 30; ++i) {
    screen.write("line");
    screen.newLine();
  }
  screen.locate(24, 1);
  screen.write("last");
  screen.locate(25, 1);
  screen.write("x");
  EXPECT_EQ(firstShownRow(screen, 24), 2);
  screen.clearScreen();
  EXPECT_EQ(firstShownRow(screen, 24), 1);
}

}  // namespace
}  // namespace glim
