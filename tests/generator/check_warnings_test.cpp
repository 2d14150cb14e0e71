/*
 * Pins down what glimber --check warns about in message text: UTF-8 bytes, lines over 76
 * characters and TABs. The table rows are written one by one as message 2 of a three-message
 * GLIMBER.DAT and read through messageWarnings directly. The later tests run the whole command, to
 * show where the warnings stand in its output, that the exit status depends on the problems alone,
 * and that control bytes of a message do not reach the report.
 */
#include "generator/check_warnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/generator/glimber_fixture.h"

namespace glim {
namespace {

using test::GlimberFixture;

// Three messages; `second` is the body of message 2, CR LF lines.
std::string database(const std::string& second) {
  // The marker of message 3 follows `second` directly, so a body has to bring its own final CR LF,
  // or @@003 would not start a line.
  return "@@001\r\nfirst\r\n@@002\r\n" + second + "@@003\r\nthird\r\n";
}

const std::string kUtf8Fix =
    ": to mend it, glimber --export > m.txt, edit m.txt, then glimber --import --replace m.txt; "
    "or add the message anew with glimber --add";
const std::string kTabWhy =
    ": ANSI viewers skip cells there, so the coloured block breaks; put blanks in its place "
    "(glimber --import does)";

class CheckWarnings : public GlimberFixture {};

TEST_F(CheckWarnings, EachFindingNamesMessageAndLine) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> warnings;
  };
  // 76 is the longest line that draws no warning: the clean row holds exactly 76, while 76 plus
  // "yz" is reported as 78.
  const std::string x76(76, 'x');
  // The art row must stay silent although its line DB B2 is by itself valid UTF-8 (U+06F2), so
  // validity alone cannot decide. The row with all three findings fixes their order and shows that
  // length counts bytes: one TAB, 76 x and the two bytes of C3 A9 make 79.
  const std::vector<Case> cases = {
      {"clean", "plain text\r\n" + x76 + "\r\n", {}},
      {"UTF-8 text as callers see it",
       "ok\r\nCaf\xC3\xA9 \xE2\x80\x94 \xE2\x80\x9Cquotes\xE2\x80\x9D \xE2\x82\xAC"
       "5\r\n",
       {"message 2, line 2 holds UTF-8 text, which callers see as "
        "\"Caf\u251C\u2310 \u0393\u00C7\u00F6 \u0393\u00C7\u00A3quotes\u0393\u00C7\u00A5 "
        "\u0393\u00E9\u00BC5\"" +
        kUtf8Fix}},
      {"UTF-8 on two lines, one warning",
       "Gr\xC3\xBC\xC3\x9F\x65\r\nna\xC3\xAFve\r\n",
       {"message 2, line 1 holds UTF-8 text, which callers see as \"Gr\u251C\u255D\u251C\u0192e\" "
        "(and 1 more line)" +
        kUtf8Fix}},
      {"CP437 art and letters",
       "\xDA\xC4\xBF\r\n\xC3\xC4\xB4\r\n\xDA\xC4\xC4\xBF\r\n\xB3\xDB\xB2\xB3\r\n\xC0\xC4\xC4\xD9\r"
       "\n\xB0\xB1\xB2\xDB\r\n"
       "\xDB\xB2\r\nCaf\x82 \xAB\xBB \x9C\r\n\xC9\xCD\xBB \xC8\xCD\xBC\r\n",
       {}},
      {"UTF-8 symbols alone", "\xE2\x99\xA5 \xE2\x94\x80\r\n", {}},
      {"a line too long",
       "short\r\n" + x76 + "yz\r\n",
       {"message 2, line 2 is 78 characters long: the bulletin shows the first 76"}},
      {"long lines counted",
       x76 + "y\r\n" + x76 + "y\r\n" + x76 + "y\r\n",
       {"message 2, line 1 is 77 characters long (and 2 more long lines): the bulletin shows the "
        "first 76"}},
      {"a TAB", "a\tb\r\n", {"message 2, line 1 holds a TAB" + kTabWhy}},
      {"all three on one line",
       "\t" + x76 + "\xC3\xA9\r\n",
       {"message 2, line 1 holds UTF-8 text, which callers see as \"..." + std::string(19, 'x') +
            "\u251C\u2310\"" + kUtf8Fix,
        "message 2, line 1 is 79 characters long: the bulletin shows the first 76",
        "message 2, line 1 holds a TAB" + kTabWhy}},
      {"hidden after @@", "shown\r\nend @@ here\r\n\t\xC3\xA9" + x76 + "\r\n", {}},
      {"control bytes as glyphs",
       "\x1b[31mCaf\xC3\xA9\x07\r\n",
       {"message 2, line 1 holds UTF-8 text, which callers see as "
        "\"\u2190[31mCaf\u251C\u2310\u2022\"" +
        kUtf8Fix}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("GLIMBER.DAT", database(c.body));
    EXPECT_EQ(messageWarnings(dir.path() / "GLIMBER.DAT"), c.warnings);
  }
}

TEST_F(CheckWarnings, LinesOutsideEveryMessageAndAnUnreadableDatabaseGiveNone) {
  // Text before the first @@ marker belongs to no message, so its TAB and UTF-8 go unreported. A
  // missing file gives an empty list rather than an error.
  dir.write("GLIMBER.DAT", "\t\xC3\xA9\r\n@@001\r\nfine\r\n");
  EXPECT_EQ(messageWarnings(dir.path() / "GLIMBER.DAT"), std::vector<std::string>{});
  EXPECT_EQ(messageWarnings(dir.path() / "NONE.DAT"), std::vector<std::string>{});
}

// Warnings follow the problems and never change the outcome of --check.
TEST_F(CheckWarnings, CheckPrintsThemAndKeepsItsExitStatus) {
  install(test::residentRecord(), database("a\tb\r\n"));
  auto before = snapshot();
  auto ready = glimber({"--check"});
  EXPECT_EQ(ready.status, 0);
  EXPECT_EQ(ready.out, "warning: message 2, line 1 holds a TAB" + kTabWhy + "\n" + rootOwnerNote() +
                           "ready for tonight's run\n" + summary(1, 0));
  EXPECT_EQ(snapshot(), before);

  ConfigRecord r = test::residentRecord();
  // Three messages allow 1 to 3, so 4 is a problem: it sets status 1 and drops the ready line, yet
  // the warning is still printed. The summary takes the warnings first, then the problems.
  r.nextMessage = 4;
  install(r, database("a\tb\r\n"));
  auto failing = glimber({"--check"});
  EXPECT_EQ(failing.status, 1);
  EXPECT_EQ(failing.out, "nextMessage 4 is outside 1..3\nwarning: message 2, line 1 holds a TAB" +
                             kTabWhy + "\n" + rootOwnerNote() + summary(1, 1));
}

TEST_F(CheckWarnings, TheReportHoldsNoControlByte) {
  install(test::residentRecord(), database("\x1b]0;x\x07\xC3\xA9\x1b[2J\t\x01\x7F\xC2\x9B" +
                                           std::string(80, 'z') + "\r\n"));
  auto result = glimber({"--check"});
  EXPECT_EQ(result.status, 0) << result.out;
  // Read as unsigned, the bytes of non-ASCII glyphs are 0x80 or more and pass; as signed char they
  // would be negative and fail.
  for (unsigned char byte : result.out) {
    EXPECT_TRUE(byte >= 0x20 || byte == '\n') << static_cast<int>(byte);
  }
  const std::string findings = test::checkFindings(result.out);
  EXPECT_EQ(std::count(findings.begin(), findings.end(), '\n'), 2) << result.out;
}

}  // namespace
}  // namespace glim
