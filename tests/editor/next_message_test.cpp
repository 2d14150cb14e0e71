/*
 * Checks the command that asks for the next message number, from the framed question to the
 * changed record. Each test sets the message count and the stored number in a Bench, runs the
 * command on a key script and reads the record, the changed flag, the tones and the screen. run()
 * gives false in the tests whose keys end before a number is accepted, which leaves the open
 * question on the screen to be inspected.
 */
#include "editor/next_message.h"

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

// The next-message command with messageCount and nextMessage set.
struct Bench : test::CommandBench {
  Bench(int count, int next) {
    state.record.messageCount = static_cast<std::int16_t>(count);
    state.record.nextMessage = static_cast<std::int16_t>(next);
  }
  // Hides the base run(), so the call must name CommandBench to reach the version that takes a
  // command.
  bool run(const std::string& keys) { return CommandBench::run(nextMessageCommand, keys); }
};

TEST(NextMessage, QuestionLayout) {
  Bench bench(25, 7);
  ASSERT_FALSE(bench.run(""));
  const Screen& s = bench.screen();
  EXPECT_EQ(bytesAt(s, 20, 20, 41), "\xDA" + std::string(39, '\xC4') + "\xBF") << dump(s);
  EXPECT_EQ(bytesAt(s, 21, 20, 41),
            "\xB3   Enter Next GLIMBER # (1-25): 7" + std::string(6, ' ') + "\xB3");
  // From column 24 the question takes 29 columns and the preset 7 one more.
  EXPECT_EQ(runColors(s, 21, 24, 30), (Colors{7, 0}));
  EXPECT_TRUE(s.cursor().visible);
}

struct EntryCase {
  int count, next;
  const char* keys;
  int result;
  bool changed;
  std::size_t beeps;
};

TEST(NextMessage, Entries) {
  const EntryCase cases[] = {
      {25, 7, "\r", 7, false, 0},           // Enter keeps the number
      {25, 7, "7\r", 7, false, 0},          // the same number is no change
      {25, 7, "26\r0\r25\r", 25, true, 0},  // 26 and 0 refused silently, 25 taken
      {25, 7, "\x08\r1\r", 1, true, 0},     // Backspace empties the preset: 0 is refused
      {25, 7, "1x2\r", 12, true, 1},        // digits only
      {999, 1, "9999\r", 999, true, 1},     // at most three digits
      {25, 30, "\r3\r", 3, true, 0},        // a stored number beyond the count is refused
  };
  // A number out of range brings the question back without a tone; beeps come from refused keys.
  // For 1x2 the x beeps and 12 is taken; for 9999 the fourth 9 beeps.
  for (const EntryCase& c : cases) {
    Bench bench(c.count, c.next);
    EXPECT_TRUE(bench.run(c.keys)) << c.keys;
    EXPECT_EQ(bench.state.record.nextMessage, c.result) << c.keys;
    EXPECT_EQ(bench.state.settingChanged[kNextMessageSetting], c.changed) << c.keys;
    EXPECT_EQ(bench.backend.tones().size(), c.beeps) << c.keys;
    // Unread keys would mean that an earlier entry, such as 26, had been accepted.
    EXPECT_EQ(bench.backend.keysLeft(), 0u) << c.keys;
  }
}

TEST(NextMessage, RefusedEntryClearsTheAreaAndAsksAgain) {
  Bench bench(25, 7);
  ASSERT_FALSE(bench.run("40\r"));
  // The new question offers the stored 7 again, not the refused 40.
  EXPECT_EQ(bytesAt(bench.screen(), 21, 20, 41),
            "\xB3   Enter Next GLIMBER # (1-25): 7" + std::string(6, ' ') + "\xB3")
      << dump(bench.screen());
  EXPECT_EQ(bench.backend.tones().size(), 0u);
}

TEST(NextMessage, NoMessagesAcceptsNothing) {
  Bench bench(0, 1);
  // With a count of 0 the range 1 to 0 is empty, so the preset 1 is refused as well as the typed 1
  // and 0.
  ASSERT_FALSE(bench.run("\r1\r0\r"));
  EXPECT_EQ(bytesAt(bench.screen(), 21, 24, 28), "Enter Next GLIMBER # (1-0): ");
  EXPECT_EQ(bench.state.record.nextMessage, 1);
  EXPECT_FALSE(bench.state.settingChanged[kNextMessageSetting]);
}

}  // namespace
}  // namespace glim
