#include "generator/bulletin_cat.h"

#include <gtest/gtest.h>

#include "base/cp437.h"
#include "bulletin/bulletin_text.h"
#include "tests/generator/glimber_fixture.h"

namespace glim {
namespace {

using test::GlimberFixture;

class GlimberCat : public GlimberFixture {
 protected:
  // The mono file as the terminal should see it: UTF-8 glyphs, LF line ends.
  std::string monoAsUtf8() const {
    std::string text = read("BLT.TXT");
    std::string shown;
    for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos;
         at = end + 2) {
      shown += cp437ToUtf8(std::string_view(text).substr(at, end - at)) + "\n";
    }
    return shown;
  }
};

TEST_F(GlimberCat, NeverIsTheMonoFileAsUtf8) {
  // CP437 art and a colour sequence of the message: the mono file holds no ESC at all.
  install(test::residentRecord(),
          "@@001\r\n\xDB\xB2 caf\x82 \x1b[31mred\r\n@@002\r\nb\r\n@@003\r\nc\r\n");
  ASSERT_EQ(glimber({"--message=1"}).status, 0);
  const auto result = glimber({"--cat", "--color=never"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, monoAsUtf8());
  EXPECT_NE(result.out.find(" \xE2\x96\x88\xE2\x96\x93 caf\xC3\xA9 red\n"), std::string::npos)
      << result.out;
  // auto off a terminal is never.
  EXPECT_EQ(glimber({"--cat"}).out, result.out);
}

// The colour file's SGR sequences reach the terminal as they stand; any other escape sequence of
// a message (a title, a cursor move) and other control bytes show as glyphs, as --show shows them.
TEST_F(GlimberCat, AlwaysKeepsOnlySgrRaw) {
  install(test::residentRecord(),
          "@@001\r\n\x1b[1;31mred\x1b]0;owned\x07 \x1b[2J\x01\r\n@@002\r\nb\r\n@@003\r\nc\r\n");
  ASSERT_EQ(glimber({"--message=1"}).status, 0);
  const auto result = glimber({"--cat", "--color=always"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(
      result.out.find("\x1b[1;31mred\xE2\x86\x90]0;owned\xE2\x80\xA2 \xE2\x86\x90[2J\xE2\x98\xBA"),
      std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("\x1b[0;36;40m"), std::string::npos);  // the frame's own colours
  EXPECT_EQ(result.out.find('\r'), std::string::npos);
  EXPECT_EQ(result.out.find('\x07'), std::string::npos);
  // As --show shows the same message, row for row.
  EXPECT_EQ(result.out, glimber({"--show=1", "--color=always"}).out);
  terminal = true;
  test::ScopedEnv colour("NO_COLOR", "");
  EXPECT_EQ(glimber({"--cat"}).out, result.out);
}

TEST_F(GlimberCat, BeforeAnyRunItIsOneLineAndStatusOne) {
  install(test::residentRecord(), test::threeLineMessages(3));
  const auto before = snapshot();
  for (const char* when : {"--color=never", "--color=always"}) {
    SCOPED_TRACE(when);
    const auto result = glimber({"--cat", when});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    const std::string file = std::string(when) == "--color=never" ? "BLT.TXT" : "BLT.ANS";
    EXPECT_EQ(result.err, "glimber: there is no bulletin yet: " + (dir.path() / file).string() +
                              " is written by tonight's run, or now by glimber\n");
  }
  EXPECT_EQ(snapshot(), before);
}

TEST(TerminalLine, SgrRawEverythingElseAsGlyphs) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"\x1b[0;1;33;44mA\x1b[0m", "\x1b[0;1;33;44mA\x1b[0m"},
      {"\x1b[5A", "\xE2\x86\x90[5A"},
      {"\x1bP1$q\x1b\\", "\xE2\x86\x90P1$q\xE2\x86\x90\\"},
      {"a\x1b", "a\xE2\x86\x90"},
      {"\x1b[31", "\xE2\x86\x90[31"},  // cut short: no SGR
      {"\xB0\x09", "\xE2\x96\x91\xE2\x97\x8B"},
  };
  for (const auto& [line, shown] : cases) EXPECT_EQ(terminalLine(line), shown) << line;
}

}  // namespace
}  // namespace glim
