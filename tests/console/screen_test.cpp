/*
 * Checks an in-memory text screen of 25 rows and 80 columns, and a console that runs on a scripted
 * back end. Text, control codes and colours go in through calls on the screen, and the tests then
 * look at the cursor, the cell bytes and the cell colours, with rows and columns counted from 1.
 * The console tests also look at what reached the back end: pauses in ticks, tones and the keys
 * still queued.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include <ostream>

#include "base/run_time_error.h"
#include "console/console.h"
#include "console/scripted_backend.h"
#include "tests/support/screen_text.h"

namespace glim {
namespace {

using test::bytesAt;
using test::Colors;
using test::runColors;

struct CursorCase {
  const char* name;
  int row, column;
  std::string text;
  int wantRow, wantColumn;
};

// Shown by name in test listings instead of as bytes.
void PrintTo(const CursorCase& c, std::ostream* out) { *out << c.name; }

class CursorMoves : public ::testing::TestWithParam<CursorCase> {};

TEST_P(CursorMoves, EndsWhereTheConsoleRulesSay) {
  const CursorCase& c = GetParam();
  Screen screen;
  screen.locate(c.row, c.column);
  screen.write(c.text);
  EXPECT_EQ(screen.cursorRow(), c.wantRow);
  EXPECT_EQ(screen.cursorColumn(), c.wantColumn);
}

// Text is kept whole when a row can hold it: 10 characters at column 75 do not fit the 6 cells
// left, so they start on row 6 and end at column 11. The 90 x fit no row and start in place, 6 on
// row 5, 80 on row 6 and 4 on row 7, which leaves column 5.
INSTANTIATE_TEST_SUITE_P(
    ControlCodes, CursorMoves,
    ::testing::Values(
        CursorCase{"TabFromColumn1", 5, 1, "\t", 5, 2},
        CursorCase{"TabFromColumn2", 5, 2, "\t", 5, 10},
        CursorCase{"TabFromColumn3", 5, 3, "\t", 5, 10},
        CursorCase{"TabFromColumn10", 5, 10, "\t", 5, 18},
        CursorCase{"LineFeed", 5, 40, "\n", 6, 1}, CursorCase{"CarriageReturn", 5, 40, "\r", 6, 1},
        CursorCase{"Home", 5, 40, "\x0B", 1, 1}, CursorCase{"RightAtEndOfRow", 5, 80, "\x1C", 6, 1},
        CursorCase{"RightAtLastCell", 25, 80, "\x1C", 25, 80},
        CursorCase{"LeftAtColumn1", 5, 1, "\x1D", 4, 80},
        CursorCase{"LeftAtFirstCell", 1, 1, "\x1D", 1, 1},
        CursorCase{"UpAtRow1", 1, 9, "\x1E", 1, 9}, CursorCase{"Up", 5, 9, "\x1E", 4, 9},
        CursorCase{"DownAtRow25", 25, 9, "\x1F", 25, 9}, CursorCase{"Down", 5, 9, "\x1F", 6, 9},
        CursorCase{"EraseSequence", 5, 9, "\x1D \x1D", 5, 8},
        CursorCase{"WriteIntoColumn80", 5, 79, "ab", 6, 1},
        CursorCase{"TextThatDoesNotFitStartsANewLine", 5, 75, "abcdefghij", 6, 11},
        CursorCase{"LongTextWraps", 5, 75, std::string(90, 'x'), 7, 5},
        CursorCase{"BackspaceIsAGlyph", 5, 9, "\b", 5, 10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Screen, GlyphsOfControlBytesAreShown) {
  Screen screen;
  screen.write("\x01\x08\x15\xB0");
  EXPECT_EQ(bytesAt(screen, 1, 1, 4), "\x01\x08\x15\xB0");
}

TEST(Screen, ClearFormFeedUsesCurrentBackground) {
  Screen screen;
  screen.write("junk");
  screen.setColor(14, 1);
  screen.write("\x0C");
  EXPECT_EQ(bytesAt(screen, 1, 1, 4), "    ");
  EXPECT_EQ(runColors(screen, 13, 1, 80), (Colors{14, 1}));
  EXPECT_EQ(screen.cursorRow(), 1);
  EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST(Screen, NewLineOnRow25ScrollsWithBlankRowInCurrentColour) {
  Screen screen;
  screen.locate(1, 1);
  screen.write("top");
  screen.locate(25, 1);
  screen.write("bottom");
  // Set after the text is written, so these colours on row 25 can only come from the blank row
  // scrolled in.
  screen.setColor(2, 4);
  screen.newLine();
  EXPECT_EQ(bytesAt(screen, 24, 1, 6), "bottom");
  EXPECT_EQ(bytesAt(screen, 1, 1, 3), "   ");
  EXPECT_EQ(runColors(screen, 25, 1, 80), (Colors{2, 4}));
  EXPECT_EQ(screen.cursorRow(), 25);
}

TEST(Screen, LocateKeepsOmittedArgumentsAndRefusesOffScreen) {
  Screen screen;
  screen.locate(7, 12);
  screen.locate(std::nullopt, 40);
  EXPECT_EQ(screen.cursorRow(), 7);
  EXPECT_EQ(screen.cursorColumn(), 40);
  screen.locate(9, std::nullopt);
  EXPECT_EQ(screen.cursorColumn(), 40);
  // Each pair is one step outside the screen on one side.
  for (auto [row, column] : {std::pair{26, 1}, {0, 1}, {1, 0}, {1, 81}}) {
    try {
      screen.locate(row, column);
      FAIL() << row << "," << column;
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.code(), 5);
    }
  }
}

TEST(Screen, SetColorRangesAndBlink) {
  Screen screen;
  // Foreground 28 is 16 + 12, blink plus colour 12, and background 9 is reduced to 1.
  screen.setColor(28, 9);
  screen.write("A");
  EXPECT_EQ(runColors(screen, 1, 1, 1), (Colors{12, 1, true}));
  // A background alone leaves both colour 12 and the blink from the call before.
  screen.setColor(std::nullopt, 3);
  EXPECT_EQ(screen.foreground(), 12);
  EXPECT_TRUE(screen.blinking());
  EXPECT_THROW(screen.setColor(32, std::nullopt), RunTimeError);
  EXPECT_THROW(screen.setColor(std::nullopt, 16), RunTimeError);
  EXPECT_THROW(screen.setColor(-1, std::nullopt), RunTimeError);
}

TEST(Screen, WriteSpacesTakesModulo) {
  // The count is taken modulo 256 and then modulo 80: 259 becomes 3, where modulo 80 alone would
  // give 19, and 85 becomes 5.
  for (auto [n, want] : {std::pair{5, 5}, {85, 5}, {256 + 3, 3}, {0, 0}, {80, 0}}) {
    Screen screen;
    screen.locate(3, 1);
    screen.writeSpaces(n);
    EXPECT_EQ(screen.cursorColumn(), 1 + want) << n;
  }
}

TEST(Console, PauseCountsTicksTiesToEvenAndLeavesKeysQueued) {
  ScriptedBackend backend;
  Console console(backend);
  backend.pressKeys("k");
  console.pause(4);
  console.pause(5);
  console.pause(2);
  // At 18.2065 ticks a second, 4 s are 72.8, 5 s are 91.03 and 2 s are 36.4 ticks before rounding.
  EXPECT_EQ(backend.pauses(), (std::vector<int>{73, 91, 36}));
  EXPECT_EQ(Console::pauseTicks(0.5 / 18.2065), 0);  // 0.5 rounds to the even 0
  EXPECT_EQ(Console::pauseTicks(1.5 / 18.2065), 2);
  EXPECT_EQ(console.readKey(), "k");
  EXPECT_EQ(console.readKey(), "");
}

TEST(Console, BellCodeSoundsATone) {
  ScriptedBackend backend;
  Console console(backend);
  // The bell takes no cell, so a and b end up side by side.
  console.write("a\ab");
  EXPECT_EQ(backend.tones().size(), 1u);
  EXPECT_EQ(bytesAt(console.screen(), 1, 1, 2), "ab");
}

}  // namespace
}  // namespace glim
