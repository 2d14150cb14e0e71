/*
 * Drives the blank-lines question and the retrieval-mode question with scripted keys and checks
 * the boxes drawn, the numbers stored, the change marks and the beeps. A bench holds one console
 * and one editor state; its run() feeds the keys and returns true when the command ended, false
 * when it still waits for a key. The layout tests let the keys run out on purpose, to look at a
 * question while it stands. The case tables build a new bench for every row, so marks and beeps
 * start afresh.
 */
#include "editor/blank_lines_and_mode.h"

#include <gtest/gtest.h>

#include <string>

#include "console/scripted_backend.h"
#include "tests/support/command_bench.h"
#include "tests/support/screen_text.h"

namespace glim {
namespace {

using test::bytesAt;
using test::Colors;
using test::dump;
using test::runColors;

using Bench = test::CommandBench;

TEST(BlankLines, LeadingQuestionLayout) {
  Bench bench;
  bench.state.record.leadingBlankLines = 2;
  bench.state.record.trailingBlankLines = 5;
  ASSERT_FALSE(bench.run(blankLinesCommand, ""));
  const Screen& s = bench.screen();
  EXPECT_EQ(bytesAt(s, 20, 21, 39), "\xDA" + std::string(37, '\xC4') + "\xBF") << dump(s);
  EXPECT_EQ(bytesAt(s, 22, 21, 39), "\xC0" + std::string(37, '\xC4') + "\xD9");
  EXPECT_EQ(bytesAt(s, 21, 21, 39),
            "\xB3   [0-6] LEADING Blank Lines: 2" + std::string(6, ' ') + "\xB3");
  EXPECT_EQ(runColors(s, 21, 25, 28), (Colors{7, 0}));
  EXPECT_TRUE(s.cursor().visible);
  // The prompt starts at column 25 and has 28 characters with the current value, so it fills
  // columns 25 to 52 and leaves the cursor at 53, right after the digit.
  EXPECT_EQ(s.cursorColumn(), 53);
}

TEST(BlankLines, TrailingQuestionFollowsAnAcceptedLeadingEntry) {
  Bench bench;
  bench.state.record.leadingBlankLines = 2;
  bench.state.record.trailingBlankLines = 5;
  // Enter accepts the 2, and the keys run out at the second question, which offers its own stored
  // number.
  ASSERT_FALSE(bench.run(blankLinesCommand, "\r"));
  EXPECT_EQ(bytesAt(bench.screen(), 21, 25, 29), "[0-6] TRAILING Blank Lines: 5");
}

// The stored numbers, the keys typed across both questions and the state they must leave. One mark
// serves the pair, so a change to either number sets it.
struct BlankCase {
  int leading, trailing;
  const char* keys;
  int newLeading, newTrailing;
  std::size_t beeps;
  bool changed;
};

TEST(BlankLines, Entries) {
  const BlankCase cases[] = {
      {2, 0, "\r\r", 2, 0, 0, false},       // Enter keeps both, no mark
      {2, 0, "2\r", 2, 0, 0, false},        // the same digit typed is no change
      {2, 0, "43", 4, 3, 0, true},          // a digit is taken at once
      {2, 0, "7a\r6", 2, 6, 2, true},       // 7 and a letter refused, Enter keeps the 2
      {2, 0, "0\r", 0, 0, 0, true},         // only the leading changed
      {9, 9, "\r\r3\r\r1", 3, 1, 4, true},  // a hand-edited 9 is refused on Enter
      {-1, 0, "\r5\r", 5, 0, 1, true},      // so is a negative number
  };
  // In the row with two 9s, two Enters are refused on the leading 9 and 3 is stored at once; two
  // more are refused on the trailing 9 and 1 is stored, which makes four beeps.
  for (const BlankCase& c : cases) {
    Bench bench;
    bench.state.record.leadingBlankLines = static_cast<std::int16_t>(c.leading);
    bench.state.record.trailingBlankLines = static_cast<std::int16_t>(c.trailing);
    EXPECT_TRUE(bench.run(blankLinesCommand, c.keys)) << c.keys;
    EXPECT_EQ(bench.state.record.leadingBlankLines, c.newLeading) << c.keys;
    EXPECT_EQ(bench.state.record.trailingBlankLines, c.newTrailing) << c.keys;
    EXPECT_EQ(bench.backend.tones().size(), c.beeps) << c.keys;
    EXPECT_EQ(bench.state.settingChanged[kBlankLinesSetting], c.changed) << c.keys;
    // With run() returning true, this pins how many keys are taken: a digit that also waited for
    // Enter would exhaust the script, and a command that ended early would leave keys over.
    EXPECT_EQ(bench.backend.keysLeft(), 0u) << c.keys;
  }
}

TEST(BlankLines, RefusedEntryAsksTheSameNumberAgain) {
  Bench bench;
  bench.state.record.leadingBlankLines = 1;
  ASSERT_FALSE(bench.run(blankLinesCommand, "8"));
  // The refused 8 must not appear in the box; the stored 1 still stands there.
  EXPECT_EQ(bytesAt(bench.screen(), 21, 21, 39),
            "\xB3   [0-6] LEADING Blank Lines: 1" + std::string(6, ' ') + "\xB3");
  EXPECT_EQ(bench.backend.tones().size(), 1u);
}

TEST(RetrievalMode, QuestionLayout) {
  Bench bench;
  ASSERT_FALSE(bench.run(retrievalModeCommand, ""));
  const Screen& s = bench.screen();
  EXPECT_EQ(bytesAt(s, 20, 20, 41), "\xDA" + std::string(39, '\xC4') + "\xBF") << dump(s);
  EXPECT_EQ(bytesAt(s, 21, 20, 41),
            "\xB3   Switch To Randomized Mode (Y/n)? " + std::string(3, ' ') + "\xB3");
  EXPECT_EQ(runColors(s, 21, 24, 33), (Colors{7, 0}));
}

// The mode named in the question is the opposite of the stored one.
struct ModeCase {
  int mode;
  const char* keys;
  int newMode;
  bool changed;
  const char* offered;
};

TEST(RetrievalMode, Answers) {
  const ModeCase cases[] = {
      {0, "\r", 1, true, "Randomized"},     {0, "y", 1, true, "Randomized"},
      {1, "Y", 0, true, "Sequential"},      {0, "n", 0, false, "Randomized"},
      {1, "a", 1, false, "Sequential"},     {2, "\r", 0, true, "Sequential"},
      {-1, "x5N", -1, false, "Sequential"},  // other keys are ignored
  };
  // Nonzero values such as 2 and -1 count as Randomized: Yes on 2 stores 0, while No on -1 leaves
  // it as it is. An "a" ends the question like No; had it been ignored, the script would have run
  // out.
  for (const ModeCase& c : cases) {
    Bench bench;
    bench.state.record.retrievalMode = static_cast<std::int16_t>(c.mode);
    EXPECT_TRUE(bench.run(retrievalModeCommand, c.keys)) << c.mode << c.keys;
    EXPECT_EQ(bench.state.record.retrievalMode, c.newMode) << c.mode << c.keys;
    EXPECT_EQ(bench.state.settingChanged[kRetrievalSetting], c.changed) << c.mode << c.keys;
    // "Switch To " fills columns 24 to 33, so the ten-letter mode name starts at 34.
    EXPECT_EQ(bytesAt(bench.screen(), 21, 34, 10), c.offered);
    EXPECT_EQ(bench.backend.tones().size(), 0u);
  }
}

TEST(RetrievalMode, TwiceYesComesBackButStaysMarked) {
  Bench bench;
  EXPECT_TRUE(bench.run(retrievalModeCommand, "y"));
  EXPECT_TRUE(bench.run(retrievalModeCommand, "y"));
  EXPECT_EQ(bench.state.record.retrievalMode, 0);
  // The mark tells that a Yes stored something, not that the value differs from the first one: 0
  // went to 1 and back to 0.
  EXPECT_TRUE(bench.state.settingChanged[kRetrievalSetting]);
}

}  // namespace
}  // namespace glim
