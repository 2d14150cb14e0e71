// What glimber's one-line reports send to the terminal: names from GLIMBER.CFG through the CP437
// glyph table, host paths as valid UTF-8, and never a control character or a stray byte.
#include <gtest/gtest.h>

#include "base/printable.h"
#include "tests/generator/glimber_fixture.h"

namespace glim {
namespace {

// Valid UTF-8 without any C0 or C1 control but the final line end.
bool sendsOnlyText(const std::string& report) {
  return report.size() > 0 && report.back() == '\n' &&
         printable(report.substr(0, report.size() - 1)) == report.substr(0, report.size() - 1);
}

class ReportText : public test::GlimberFixture {};

TEST_F(ReportText, NamesFromTheConfigurationShowAsCp437Glyphs) {
  ConfigRecord r = test::residentRecord();
  r.colorOutputFile = "A\\\x9B\x1b\xE9";  // not a plain name; CSI on an 8-bit terminal, ESC
  install(r, test::threeLineMessages(3));
  for (const char* mode : {"", "--check"}) {
    const auto result = mode[0] == '\0' ? glimber({}) : glimber({mode});
    const std::string report = mode[0] == '\0' ? result.err : test::checkFindings(result.out);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(report.find("colorOutputFile \"A\\\xC2\xA2\xE2\x86\x90\xCE\x98\""), std::string::npos)
        << report;
    EXPECT_TRUE(sendsOnlyText(report)) << report;
  }
}

TEST_F(ReportText, HostPathsShowAsValidUtf8) {
  test::ScopedEnv glm("GLM", "/nonexistent/caf\xC3\xA9\x9B\xC2\x85x");
  const auto result = glimber({});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "glimber: cannot open the installation directory /nonexistent/caf\xC3\xA9??x/: path "
            "not found (error 76); check GLM\n");
  const auto check = glimber({"--check"});
  EXPECT_EQ(check.out,
            "cannot open the installation directory /nonexistent/caf\xC3\xA9??x/: path not found "
            "(error 76); check GLM\n" +
                summary(0, 1));
}

// The store options name host paths too: a lone byte of 0x80 or above (0x9B is CSI on an 8-bit
// terminal) shows as "?" there as well.
TEST_F(ReportText, StoreOptionsShowHostPathsAsValidUtf8) {
  install(test::residentRecord(), test::threeLineMessages(3));
  const std::string missing = dir.text() + "/no\x9B" + "file";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--add", missing}, {"--import", missing}}) {
    const auto result = glimber(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "glimber: cannot read " + dir.text() + "/no?file: not found (error 53)\n");
  }
  test::ScopedEnv glm("GLM", dir.text() + "/new\x9B/sub");
  const auto init = glimber({"--init"});
  EXPECT_EQ(init.status, 1);
  EXPECT_TRUE(sendsOnlyText(init.err)) << init.err;
  EXPECT_NE(init.err.find("/new?/sub"), std::string::npos) << init.err;
}

}  // namespace
}  // namespace glim
