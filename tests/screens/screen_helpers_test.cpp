/*
 * Runs the centring, box and beep helpers on a Console over a ScriptedBackend, then reads back the
 * cells, colours, cursor and recorded tones. Each test builds its own backend and console, so
 * nothing drawn carries over to another test. Box edges are compared as raw CP437 bytes.
 */
#include "screens/screen_helpers.h"

#include <gtest/gtest.h>

#include "base/run_time_error.h"
#include "console/scripted_backend.h"
#include "tests/support/screen_text.h"

namespace glim {
namespace {

using test::bytesAt;
using test::Colors;
using test::runColors;

TEST(PrintCentered, StartColumnsRoundTiesToEven) {
  // The column is (80 - length) / 2: length 22 gives 29, and length 21 gives 29.5, which goes to
  // the even 30.
  for (auto [length, column] :
       {std::pair{21, 30}, {22, 29}, {13, 34}, {26, 27}, {48, 16}, {0, 40}, {78, 1}, {77, 2}}) {
    ScriptedBackend backend;
    Console console(backend);
    // Starting at column 70 shows that the old cursor column does not shift the text.
    console.locate(4, 70);
    printCentered(console, std::string(length, 'x'));
    EXPECT_EQ(console.screen().cursorRow(), 5) << length;
    EXPECT_EQ(console.screen().cursorColumn(), 1);
    if (length > 0) {
      if (column > 1) {
        EXPECT_EQ(console.screen().cell(4, column - 1).ch, ' ') << length;
      }
      EXPECT_EQ(console.screen().cell(4, column).ch, 'x') << length;
      EXPECT_EQ(console.screen().cell(4, column + length - 1).ch, 'x');
    }
  }
}

TEST(PrintCentered, TooLongTextIsError5) {
  ScriptedBackend backend;
  Console console(backend);
  try {
    // (80 - 79) / 2 is 0.5, and the tie goes to the even 0, left of the first column. Rounding
    // halves up would give 1 here, while the odd lengths in the table above come out the same
    // under either rule.
    printCentered(console, std::string(79, 'x'));
    FAIL();
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.code(), 5);
  }
}

TEST(DrawBox, MainFrame) {
  ScriptedBackend backend;
  Console console(backend);
  BoxStyle style = BoxStyle::Double;
  // Columns 2 to 78 are 77 cells: two corners and 75 between them.
  drawBox(console, style, 2, 78, 2, 23);
  const Screen& s = console.screen();
  EXPECT_EQ(bytesAt(s, 2, 2, 77), "\xC9" + std::string(75, '\xCD') + "\xBB");
  EXPECT_EQ(bytesAt(s, 23, 2, 77), "\xC8" + std::string(75, '\xCD') + "\xBC");
  for (int row = 3; row <= 22; ++row) {
    EXPECT_EQ(bytesAt(s, row, 2, 77), "\xBA" + std::string(75, ' ') + "\xBA") << row;
  }
  EXPECT_EQ(bytesAt(s, 24, 1, 80), std::string(80, ' '));
  EXPECT_EQ(runColors(s, 2, 2, 77), (Colors{12, 0}));
  // The cursor ends just inside the top left corner, and the foreground is 7 although the frame
  // was drawn in 12.
  EXPECT_EQ(s.cursorRow(), 3);
  EXPECT_EQ(s.cursorColumn(), 3);
  EXPECT_EQ(s.foreground(), 7);
}

TEST(DrawBox, DegenerateBoxes) {
  ScriptedBackend backend;
  Console console(backend);
  BoxStyle style = BoxStyle::Single;
  drawBox(console, style, 10, 20, 5, 6);  // no side rows
  EXPECT_EQ(bytesAt(console.screen(), 5, 10, 11),
            std::string("\xDA") + std::string(9, '\xC4') + "\xBF");
  EXPECT_EQ(bytesAt(console.screen(), 6, 10, 11),
            std::string("\xC0") + std::string(9, '\xC4') + "\xD9");
  EXPECT_EQ(runColors(console.screen(), 5, 10, 11), (Colors{15, 0}));
  style = BoxStyle::Single;
  drawBox(console, style, 30, 31, 8, 10);  // empty horizontal runs
  EXPECT_EQ(bytesAt(console.screen(), 8, 30, 2), "\xDA\xBF");
  EXPECT_EQ(bytesAt(console.screen(), 9, 30, 2), "\xB3\xB3");
  EXPECT_EQ(bytesAt(console.screen(), 10, 30, 2), "\xC0\xD9");
}

TEST(DrawBox, EachBoxHasTheStyleItIsGiven) {
  ScriptedBackend backend;
  Console console(backend);
  // The single box goes first, so a style kept from it would show in the second box's corner and
  // colour.
  drawBox(console, BoxStyle::Single, 22, 58, 20, 22);
  drawBox(console, BoxStyle::Double, 2, 10, 2, 4);
  EXPECT_EQ(console.screen().cell(2, 2).ch, 0xC9);
  EXPECT_EQ(runColors(console.screen(), 2, 2, 9), (Colors{12, 0}));
  EXPECT_EQ(console.screen().cell(20, 22).ch, 0xDA);
}

TEST(Beep, Is880HzForOneTick) {
  ScriptedBackend backend;
  Console console(backend);
  beep(console);
  ASSERT_EQ(backend.tones().size(), 1u);
  EXPECT_EQ(backend.tones()[0].frequency, 880);
  EXPECT_EQ(backend.tones()[0].ticks, 1);
}

}  // namespace
}  // namespace glim
