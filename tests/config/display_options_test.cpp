/*
 * Checks how the ten-character display options field is split into six numbers and joined again,
 * and how those numbers select screen colours, line characters and the conflict with @ variables.
 * The field holds two single digits and then four codes of two digits. Parsing reports no error:
 * short or odd text gives zeros or smaller numbers, and the lookups then have to cope with values
 * outside their tables.
 */
#include "config/display_options.h"

#include <gtest/gtest.h>

namespace glim {
namespace {

TEST(DisplayOptions, ParsesAndFormatsTheTenCharacterField) {
  DisplayOptions expected{1, 1, 36, 37, 37, 44};
  EXPECT_EQ(parseDisplayOptions("1136373744"), expected);
  EXPECT_EQ(formatDisplayOptions(expected), "1136373744");
}

// Every colour code keeps its two digits, so the field keeps its ten.
TEST(DisplayOptions, FormattingKeepsEachSlotsDigits) {
  // One-digit codes get a leading zero, so 5, 1, 9, 3, 7, 4 becomes 5 1 09 03 07 04.
  struct Case {
    DisplayOptions options;
    const char* field;
  };
  const Case cases[] = {
      {{1, 1, 5, 40, 37, 40}, "1105403740"},  // a hand-edited 05 stays 05
      {{0, 0, 0, 0, 0, 0}, "0000000000"},
      {{1, 1, 36, 37, 37, 0}, "1136373700"},  // a version-4 field read as version 5
      {{5, 1, 9, 3, 7, 4}, "5109030704"},
      {{9, 9, 99, 99, 99, 99}, "9999999999"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatDisplayOptions(c.options), c.field);
    EXPECT_EQ(parseDisplayOptions(c.field), c.options) << c.field;
  }
}

TEST(DisplayOptions, MissingPiecesReadAsZero) {
  // Eight digits leave the background at 0. In "113" the third piece is a lone 3, read as 3 and
  // not as 30.
  EXPECT_EQ(parseDisplayOptions("11363737"), (DisplayOptions{1, 1, 36, 37, 37, 0}));
  EXPECT_EQ(parseDisplayOptions("1136373740").backgroundColor, 40);
  EXPECT_EQ(parseDisplayOptions("113"), (DisplayOptions{1, 1, 3, 0, 0, 0}));
  EXPECT_EQ(parseDisplayOptions(""), DisplayOptions{});
}

TEST(DisplayOptions, JunkReadsAsDigitsUpToTheFirstNonDigitOfEachPiece) {
  // The pieces are "x", "1", "a6", "3?", "7 " and "7Z"; the eleventh character is ignored.
  EXPECT_EQ(parseDisplayOptions("x1a63?7 7ZZ"), (DisplayOptions{0, 1, 0, 3, 7, 7}));
  EXPECT_EQ(parseDisplayOptions("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"), DisplayOptions{});
  DisplayOptions odd = parseDisplayOptions("9999999999");
  EXPECT_EQ(odd, (DisplayOptions{9, 9, 99, 99, 99, 99}));
  // Nothing out of range indexes past a table.
  EXPECT_EQ(screenColorOf(odd, 1), 15);
  EXPECT_EQ(screenColorOf(odd, 4), 7);
  // Style 9 is taken as 5, the one style with a separate lower character, and -3 as 0.
  EXPECT_EQ(upperLineChar(odd.graphicsStyle), graphicsChars[5]);
  EXPECT_EQ(lowerLineChar(odd.graphicsStyle), graphicsChars[6]);
  EXPECT_EQ(upperLineChar(-3), graphicsChars[0]);
}

TEST(DisplayOptions, ScreenColoursOfTheCodes) {
  struct Case {
    int code, foreground, background;
  };
  const Case cases[] = {{30, 0, 7},  {31, 4, 7},  {32, 2, 7}, {33, 6, 7},  {34, 1, 7},
                        {35, 5, 7},  {36, 3, 7},  {37, 7, 7}, {40, 8, 0},  {41, 12, 4},
                        {42, 10, 2}, {43, 14, 6}, {44, 9, 1}, {45, 13, 5}, {46, 11, 3},
                        {47, 15, 7}, {0, 15, 7},  {48, 15, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // The same code fills all four colour slots, so one object shows its foreground in slots 1 to
    // 3 and its background in slot 4.
    DisplayOptions o{0,
                     1,
                     static_cast<std::int16_t>(c.code),
                     static_cast<std::int16_t>(c.code),
                     static_cast<std::int16_t>(c.code),
                     static_cast<std::int16_t>(c.code)};
    EXPECT_EQ(screenColorOf(o, 1), c.code == 30 ? 15 : c.foreground);  // graphics never black
    EXPECT_EQ(screenColorOf(o, 2), c.foreground);
    EXPECT_EQ(screenColorOf(o, 3), c.foreground);
    EXPECT_EQ(screenColorOf(o, 4), c.background);
  }
}

TEST(DisplayOptions, LineCharactersByStyle) {
  const char upper[] = {'\xCD', '\xC4', '=', '-', '\xB1', '\xDC'};
  const char lower[] = {'\xCD', '\xC4', '=', '-', '\xB1', '\xDF'};
  for (int s = 0; s <= 5; ++s) {
    EXPECT_EQ(upperLineChar(s), upper[s]) << s;
    EXPECT_EQ(lowerLineChar(s), lower[s]) << s;
  }
}

TEST(DisplayOptions, PrefaceUnderlineAndTheAtVariableConflict) {
  EXPECT_FALSE(prefaceUnderlined(""));
  EXPECT_FALSE(prefaceUnderlined("\x15Today @USER@"));
  EXPECT_TRUE(prefaceUnderlined("Today"));

  const DisplayOptions black{0, 1, 36, 37, 37, 40};
  const DisplayOptions blue{0, 1, 36, 37, 37, 44};
  struct Case {
    const char* preface;
    bool underline;
    const DisplayOptions& options;
    bool conflict;
  };
  // A conflict takes an @ variable together with an underline or a background other than 40. "Hi
  // USER" has no variable, so it passes with both.
  const Case cases[] = {
      {"Hi @USER@", false, black, false},
      {"Hi @USER@", true, black, true},
      {"Hi @USER@", false, blue, true},
      {"Hi USER", true, blue, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(atVariableConflict(c.preface, c.underline, c.options), c.conflict)
        << c.preface << " underline " << c.underline << " bg " << c.options.backgroundColor;
  }
}

}  // namespace
}  // namespace glim
