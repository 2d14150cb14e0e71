#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bulletin/escape_sequence.h"
#include "tests/generator/glimber_fixture.h"

namespace glim {
namespace {

std::string repeat(int n, char c) { return std::string(static_cast<std::size_t>(n), c); }

TEST(EscapeSequence, LengthOfEachForm) {
  struct Case {
    std::string text;
    std::size_t length;
  };
  const std::vector<Case> cases = {
      {"\x1b[1;31mRed", 7},     // a control sequence
      {"\x1b[?25hx", 6},        // private parameters
      {"\x1b[2 qx", 5},         // an intermediate byte
      {"\x1b[12", 4},           // no final byte before the end: to the end
      {"\x1b[3\xB0m", 3},       // a byte that cannot belong to it ends it
      {"\x1b[3\x1b[m", 3},      // so does the next ESC
      {"\x1b]0;title\ax", 10},  // a control string ended by BEL
      {"\x1b]0;t\x1b\\x", 7},   // ... or by ST
      {"\x1bPq#0\x1b[1m", 9},   // ... or by the end of the text
      {"\x1bMx", 2},            // ESC and one byte 0x40-0x5F
      {"\x1b(Bx", 3},           // ESC, an intermediate, a final
      {"\x1b\x37x", 2},         // ESC and a final 0x30-0x7E ("7")
      {"\x1b", 1},              // alone at the end
      {"\x1b\x1b[m", 1},        // alone before another ESC
      {"\x1b\xDB", 1},          // alone before a glyph
      {"\x1b(\xDB", 1},         // an intermediate without a final
  };
  for (const Case& c : cases) {
    EXPECT_EQ(escapeSequenceLength(c.text), c.length) << ::testing::PrintToString(c.text);
  }
}

TEST(EscapeSequence, OnlySgrSelectsColours) {
  for (const char* colour : {"\x1b[m", "\x1b[0m", "\x1b[1;31;44m", "\x1b[38:5:196m"}) {
    EXPECT_TRUE(isColourSequence(colour)) << ::testing::PrintToString(colour);
  }
  for (const char* other :
       {"\x1b[2J", "\x1b[H", "\x1b[6n", "\x1b[?1m", "\x1b[1 m", "\x1b]0;x\a", "\x1b[", "\x1bm"}) {
    EXPECT_FALSE(isColourSequence(other)) << ::testing::PrintToString(other);
  }
}

// Bright white on black, no preface, no graphics, no edge rows: the bulletins hold only the
// body rows, so each case is one row of each file.
class MessageSequences : public test::GlimberFixture {
 protected:
  void installMessage(const std::string& line, const std::string& preface = "") {
    ConfigRecord r = test::residentRecord();
    r.displayOptions = "0037374740";
    r.prefaceText = preface;
    r.leadingBlankLines = 0;
    r.trailingBlankLines = 0;
    r.messageCount = 1;
    install(r, "@@001\r\n" + line + "\r\n");
  }
};

const std::string kSgr = "\x1b[0;1;37;40m";
const std::string kEnd = "\x1b[0m\r\n";

TEST_F(MessageSequences, StayInTheColourFileUnlessTheCutSplitsThemAndNeverReachTheMonoFile) {
  struct Case {
    const char* name;
    std::string line;
    std::string colourRow;  // between the row's SGR and its reset
    std::string monoRow;
  };
  const std::string sevenByteSgr = "\x1b[1;33m";
  const std::vector<Case> cases = {
      {"inside", "\x1b[31mRed\x1b[0m text", " \x1b[31mRed\x1b[0m text" + repeat(60, ' '),
       " Red text"},
      {"straddling the cut", repeat(70, 'a') + sevenByteSgr + "X",
       " " + repeat(70, 'a') + repeat(7, ' '), " " + repeat(70, 'a')},
      {"ending at the cut", repeat(69, 'a') + sevenByteSgr + "X",
       " " + repeat(69, 'a') + sevenByteSgr + " ", " " + repeat(69, 'a')},
      {"a control string across the cut", repeat(60, 'a') + "\x1b]0;a window title\a",
       " " + repeat(60, 'a') + repeat(17, ' '), " " + repeat(60, 'a')},
      {"beyond the cut", repeat(76, 'a') + "\x1b[5m", " " + repeat(76, 'a') + " ",
       " " + repeat(76, 'a')},
      {"a lone ESC", "a\x1b\xDB!\x1b", " a\x1b\xDB!\x1b" + repeat(72, ' '), " a\xDB!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    installMessage(c.line);
    auto result = glimber({});
    ASSERT_EQ(result.status, 0) << result.err;
    ASSERT_EQ(c.colourRow.size(), 78u);  // the frame's row, the sequences counted
    EXPECT_EQ(read("BLT.ANS"), kSgr + c.colourRow + kEnd);
    EXPECT_EQ(read("BLT.TXT"), c.monoRow + "\r\n");
  }
}

TEST_F(MessageSequences, ThePrefaceFollowsTheSameRules) {
  installMessage("Hi", "\x15\x1b[5mNews\x1b[25m");
  auto result = glimber({});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string prefaceSgr = "\x1b[0;37;40m";
  EXPECT_EQ(read("BLT.ANS"), prefaceSgr + " \x1b[5mNews\x1b[25m" + repeat(64, ' ') + kEnd +  //
                                 prefaceSgr + repeat(78, ' ') + kEnd +                       //
                                 kSgr + " Hi" + repeat(75, ' ') + kEnd);
  EXPECT_EQ(read("BLT.TXT"), " News\r\n\r\n Hi\r\n");
}

// --show draws what the colour file holds, but only a colour sequence reaches the terminal as
// it stands: the others show as glyphs.
TEST_F(MessageSequences, ShowLetsOnlyColourSequencesThrough) {
  installMessage("\x1b[31mRed\x1b[2J\x1b]0;x\a" + repeat(57, 'a') + "\x1b[1;33mX");
  auto result = glimber({"--show", "--color=always"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, kSgr + " \x1b[31mRed\u2190[2J\u2190]0;x\u2022" + repeat(57, 'a') +
                            repeat(2, ' ') + "\x1b[0m\n");
}

// The preview draws the same rows, but for a message's own escape sequences: it shows their bytes
// as glyphs, and one that the cut splits shows up to the cut (the files leave it out whole).
class PreviewSequences : public test::EditorFixture {};

TEST_F(PreviewSequences, ThePreviewShowsTheRowsOfTheBulletin) {
  ConfigRecord r = test::sampleRecord();
  r.displayOptions = "0037374740";
  r.prefaceText = "";
  r.leadingBlankLines = 0;
  r.trailingBlankLines = 0;
  r.messageCount = 1;
  writeConfigFile(r);
  writeFile("GLIMBER.DAT", "@@001\r\n\x1b[31mRed\r\n" + repeat(70, 'a') + "\x1b[1;33mX\r\n");
  press("P");
  ASSERT_EQ(run(), std::nullopt);
  EXPECT_EQ(test::bytesAt(screen(), 2, 1, 78), " \x1b[31mRed" + repeat(69, ' '))
      << test::dump(screen());
  EXPECT_EQ(test::bytesAt(screen(), 3, 1, 78), " " + repeat(70, 'a') + "\x1b[1;33" + " ")
      << test::dump(screen());
}

}  // namespace
}  // namespace glim
