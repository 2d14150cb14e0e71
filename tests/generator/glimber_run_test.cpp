/*
 * Covers runs that succeed: which message is written, what becomes of the next message number, and
 * what --show prints. Each test installs a record with a database, runs glimber through the
 * fixture and then reads back the bulletins and the configuration. The random order is tested
 * partly on chooseMessage alone, with many seeds, and partly through whole runs with a given seed.
 * The --show tests compare snapshots or look at the two output streams, where colour depends on
 * the option, the terminal flag and NO_COLOR.
 */
#include <gtest/gtest.h>

#include <set>

#include "generator/message_choice.h"
#include "tests/generator/glimber_fixture.h"

namespace glim {
namespace {

using test::GlimberFixture;

class GlimberRun : public GlimberFixture {};

TEST_F(GlimberRun, WritesNextMessageAndAdvancesIt) {
  ConfigRecord r = test::residentRecord();
  r.nextMessage = 2;
  install(r, test::threeLineMessages(3));
  auto result = glimber({});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "GLIMBER #002 written to " + (dir.path() / "BLT.ANS").string() +
                            " and BLT.TXT; next #003\n");
  EXPECT_NE(read("BLT.TXT").find(" line 2.1\r\n line 2.2\r\n line 2.3\r\n"), std::string::npos);
  EXPECT_EQ(read("BLT.TXT").find("line 1."), std::string::npos);
  EXPECT_NE(read("BLT.ANS").find(" line 2.3"), std::string::npos);
  ConfigRecord expected = r;
  // The expected record is the installed one with a single field altered, so a save that disturbed
  // any other field would fail the comparison.
  expected.nextMessage = 3;
  EXPECT_EQ(readBack(), expected);  // only nextMessage changed
}

TEST_F(GlimberRun, SequentialOrderWrapsAndCountsAnOutOfRangeNumberAsOne) {
  struct Case {
    int next;
    int written;
    int after;
  };
  // With three messages, 3 is written and the next wraps to 1. The numbers 0, 4 and -5 lie outside
  // 1-3 and count as 1, so the next becomes 2.
  for (Case c : {Case{3, 3, 1}, Case{0, 1, 2}, Case{4, 1, 2}, Case{-5, 1, 2}, Case{1, 1, 2}}) {
    ConfigRecord r = test::residentRecord();
    r.nextMessage = static_cast<std::int16_t>(c.next);
    install(r, test::threeLineMessages(3));
    auto result = glimber({});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(read("BLT.TXT").find("line " + std::to_string(c.written) + ".1"), std::string::npos)
        << c.next;
    EXPECT_EQ(readBack().nextMessage, c.after) << c.next;
  }
}

TEST_F(GlimberRun, MessageOptionWritesThatMessageAndKeepsNextMessage) {
  install(test::residentRecord(), test::threeLineMessages(3));
  auto result = glimber({"--message", "3"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(read("BLT.TXT").find("line 3.2"), std::string::npos);
  // `record` is what install() last wrote, so equality means the whole configuration is untouched.
  EXPECT_EQ(readBack(), record);
  EXPECT_NE(result.out.find("GLIMBER #003 written"), std::string::npos);
}

TEST_F(GlimberRun, RandomOrderIsUniformAndNeverRepeatsTheLastMessage) {
  ConfigRecord r = test::residentRecord();
  r.retrievalMode = 1;
  r.messageCount = 5;
  r.nextMessage = 3;  // 2 was written last
  std::map<int, int> seen;
  // 4000 seeds over the four messages left give about 1000 each. The seeds are fixed, so the
  // counts are the same in every run and the margin of 120 cannot fail by chance.
  for (std::uint32_t seed = 0; seed < 4000; ++seed) ++seen[chooseMessage(r, seed)];
  EXPECT_EQ(seen.count(2), 0u);
  ASSERT_EQ(seen.size(), 4u);
  for (auto [message, times] : seen) EXPECT_NEAR(times, 1000, 120) << message;

  r.nextMessage = 1;  // the last one was messageCount
  // The message before number 1 is found by wrapping round to 5, so 5 is the one that must not
  // come up.
  for (std::uint32_t seed = 0; seed < 200; ++seed) EXPECT_NE(chooseMessage(r, seed), 5);
  // With a single message a repeat cannot be avoided, and the choice must still return 1.
  r.messageCount = 1;
  EXPECT_EQ(chooseMessage(r, 1), 1);
}

TEST_F(GlimberRun, RandomRunAdvancesPastTheMessageWritten) {
  ConfigRecord r = test::residentRecord();
  r.retrievalMode = 1;
  r.messageCount = 3;
  r.nextMessage = 2;
  // Message 1 was written last, so the draw is 2 or 3; the next one is the one after it.
  for (std::uint32_t seed : {1u, 2u, 3u, 11u}) {
    install(r, test::threeLineMessages(3));
    auto result = glimber({}, hostFileOps(), seed);
    ASSERT_EQ(result.status, 0) << result.err;
    const bool two = read("BLT.TXT").find("line 2.1") != std::string::npos;
    const bool three = read("BLT.TXT").find("line 3.1") != std::string::npos;
    // Exactly one of the two must be there; both or neither would make the flags equal.
    ASSERT_NE(two, three) << seed;
    EXPECT_EQ(read("BLT.TXT").find("line 1.1"), std::string::npos);
    // After message 2 comes 3, and after 3 the order wraps to 1, counted from the message drawn
    // and not from the old nextMessage.
    EXPECT_EQ(readBack().nextMessage, two ? 3 : 1) << seed;
  }
}

TEST_F(GlimberRun, ShowPrintsGlyphsAsUtf8AndChangesNothing) {
  ConfigRecord r = test::residentRecord();
  r.nextMessage = 2;
  r.messageCount = 2;
  r.displayOptions = "1146373740";
  // The byte B0 is the light shade of the DOS character set, and on its own it is not valid UTF-8.
  // --show has to turn it into U+2591.
  install(r, "@@001\r\nfirst\r\n@@002\r\n\xB0 second \x1b[1m\r\n");
  auto before = snapshot();
  // The output is collected in a string and does not count as a terminal here, so colour has to be
  // forced.
  auto result = glimber({"--show", "--color=always"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(snapshot(), before);
  // The shade as its glyph; the message's own colour sequence works as in the colour file.
  EXPECT_NE(result.out.find(" \u2591 second \x1b[1m"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("first"), std::string::npos);
  EXPECT_EQ(result.out.find('\r'), std::string::npos);
  EXPECT_NE(result.out.find("\x1b[0;1;36;40m"), std::string::npos);  // 46: bright cyan lines

  auto first = glimber({"--show", "1"});
  EXPECT_NE(first.out.find(" first"), std::string::npos);
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(result.err, "");
}

// Colour on standard output as ls and grep give it: --color=auto only on a terminal and
// without NO_COLOR; without colour --show is the mono bulletin, with its glyphs and without
// the message's own sequences.
TEST_F(GlimberRun, ShowColoursByTheSettingTheTerminalAndNoColor) {
  install(test::residentRecord(), "@@001\r\n\xB0 first \x1b[1m\r\n@@002\r\nx\r\n@@003\r\ny\r\n");
  // A NO_COLOR from the environment of whoever runs the tests would turn off the colour expected
  // in the second case.
  test::ScopedEnv noColour("NO_COLOR", std::nullopt);
  struct Case {
    std::vector<std::string> args;
    bool terminal;
    bool colour;
  };
  for (const Case& c : {Case{{"--show"}, false, false}, Case{{"--show"}, true, true},
                        Case{{"--show", "--color=auto"}, false, false},
                        Case{{"--show", "--color=always"}, false, true},
                        Case{{"--show", "--color=never"}, true, false}}) {
    // The fixture passes this flag on at each call, so it has to be set before the run.
    terminal = c.terminal;
    const auto result = glimber(c.args);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.find('\x1b') != std::string::npos, c.colour)
        << c.args.back() << c.terminal;
    // The message's own colour sequence reaches a colour terminal; the mono text has none.
    EXPECT_NE(result.out.find(c.colour ? " \u2591 first \x1b[1m" : " \u2591 first\n"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(result.out.find('\r'), std::string::npos);
  }
  test::ScopedEnv set("NO_COLOR", "1");
  // NO_COLOR overrules a terminal when no colour option is given, but an explicit --color=always
  // overrules NO_COLOR.
  terminal = true;
  EXPECT_EQ(glimber({"--show"}).out.find('\x1b'), std::string::npos);
  EXPECT_NE(glimber({"--show", "--color=always"}).out.find('\x1b'), std::string::npos);
}

// In random retrieval the message is drawn at run time: --show says so beside the bulletin.
TEST_F(GlimberRun, ShowInRandomRetrievalSaysTheMessageIsDrawnAtRunTime) {
  ConfigRecord r = test::residentRecord();
  r.retrievalMode = 1;
  install(r, test::threeLineMessages(3));
  auto result = glimber({"--show"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(test::oneLine(result.err)) << result.err;
  EXPECT_NE(result.err.find("random retrieval draws tonight's message at run time"),
            std::string::npos);
  // The note belongs on standard error alone, so that standard output holds nothing but the
  // bulletin.
  EXPECT_EQ(result.out.find("random"), std::string::npos);
  // A message named on the command line is not drawn, so there is nothing to note.
  EXPECT_EQ(glimber({"--show", "2"}).err, "");
}

TEST_F(GlimberRun, DosDestinationThroughTheDriveMapping) {
  // The directory is "Gen" while the record says GEN: names in a DOS path must be matched without
  // regard to case, and the existing directory used.
  std::filesystem::create_directories(dir.path() / "Gen");
  test::ScopedEnv drive("GLM_DRIVE_D", dir.text());
  ConfigRecord r = test::residentRecord();
  r.destinationPath = "D:\\GEN\\";
  // The bulletin does not exist yet, so its name must be written just as the record spells it, in
  // small letters.
  r.colorOutputFile = "blt.ans";
  install(r, test::threeLineMessages(3));
  auto result = glimber({});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "Gen" / "blt.ans"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "Gen" / "BLT.TXT"));
}

}  // namespace
}  // namespace glim
