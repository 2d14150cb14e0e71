/*
 * Runs glimber on a database of one message under several display settings and compares both
 * bulletins byte for byte with texts spelled out in a table. Each case gives the settings, the
 * message and the two expected files. The test copies the settings into a fresh record, installs
 * it with the message, runs glimber and reads the files back.
 */
#include <gtest/gtest.h>

#include "tests/generator/glimber_fixture.h"

namespace glim {
namespace {

using test::GlimberFixture;

// Written out from the rules of the two files, not from the code that writes them.
const std::string kReset = "\x1b[0m\r\n";
// n must not be negative, as the cast would turn it into an enormous length.
std::string run(int n, char c) { return std::string(static_cast<std::size_t>(n), c); }

struct ExpectedCase {
  const char* name;
  std::string displayOptions;
  std::string preface;
  int leading;
  int trailing;
  std::string message;
  std::string colour;
  std::string mono;
};

const std::vector<ExpectedCase>& cases() {
  // Rows of the colour file are filled to 78 bytes: " Hi" takes 3, so 75 spaces follow. The bytes
  // of a message's own sequence count too, as in 1 + 4 + 5 + 68 for the blinking line. A line of
  // 80 letters is cut to 76, with a space on either side.
  static const std::vector<ExpectedCase> all = {
      {"plain block, no preface", "0037374740", "", 0, 0, "Hello\r\n\r\n",
       "\x1b[0;1;37;40m Hello" + run(72, ' ') + kReset +  //
           "\x1b[0;1;37;40m" + run(78, ' ') + kReset,
       " Hello\r\n\r\n"},
      {"double lines, blue block, underlined preface", "2131463344", "News", 1, 0, "Hi\r\n",
       kReset +                                              //
           "\x1b[0;31;40m" + run(78, '=') + kReset +         //
           "\x1b[0;34;40m" + run(78, '\xDC') + kReset +      //
           "\x1b[0;1;36;44m News" + run(73, ' ') + kReset +  //
           "\x1b[0;1;36;44m ----" + run(73, ' ') + kReset +  //
           "\x1b[0;33;44m Hi" + run(75, ' ') + kReset +      //
           "\x1b[0;34;40m" + run(78, '\xDF') + kReset +      //
           "\x1b[0;31;40m" + run(78, '=') + kReset,
       "\r\n" + run(78, '=') + "\r\n News\r\n ----\r\n Hi\r\n" + run(78, '=') + "\r\n"},
      {"half-block lines, plain preface, codes and @-variables as they stand", "5137374040",
       "\x15@USER@ here", 0, 1, "\x1b[5mBlink\r\n" + run(80, 'a') + "\r\n",
       "\x1b[0;37;40m" + run(78, '\xDC') + kReset +                  //
           "\x1b[0;30;40m" + run(78, '\xDC') + kReset +              //
           "\x1b[0;37;40m @USER@ here" + run(66, ' ') + kReset +     //
           "\x1b[0;37;40m" + run(78, ' ') + kReset +                 //
           "\x1b[0;1;30;40m \x1b[5mBlink" + run(68, ' ') + kReset +  //
           "\x1b[0;1;30;40m " + run(76, 'a') + " " + kReset +        //
           "\x1b[0;30;40m" + run(78, '\xDF') + kReset +              //
           "\x1b[0;37;40m" + run(78, '\xDF') + kReset +              //
           kReset,
       run(78, '\xDC') + "\r\n @USER@ here\r\n\r\n Blink\r\n " + run(76, 'a') + "\r\n" +
           run(78, '\xDF') + "\r\n\r\n"},
  };
  return all;
}

class ExpectedFiles : public GlimberFixture {};

TEST_F(ExpectedFiles, BothBulletinsByteForByte) {
  for (const ExpectedCase& c : cases()) {
    SCOPED_TRACE(c.name);
    ConfigRecord r = test::residentRecord();
    r.displayOptions = c.displayOptions;
    r.prefaceText = c.preface;
    r.leadingBlankLines = static_cast<std::int16_t>(c.leading);
    r.trailingBlankLines = static_cast<std::int16_t>(c.trailing);
    // Has to agree with the single separator written below, or the run would be refused.
    r.messageCount = 1;
    install(r, "@@001\r\n" + c.message);
    auto result = glimber({});
    // Fatal, because after a failed run the files of the case before would still be there to be
    // compared.
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read("BLT.ANS"), c.colour);
    EXPECT_EQ(read("BLT.TXT"), c.mono);
  }
}

}  // namespace
}  // namespace glim
