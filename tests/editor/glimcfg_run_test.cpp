#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/editor_fixture.h"

namespace glim::test {
namespace {

class Startup : public EditorFixture {
 protected:
  void expectNotFoundReport(const std::string& fileName) {
    EXPECT_EQ(row(1), "GLIMBER is unable to find " + fileName + "!") << dump(screen());
    EXPECT_EQ(row(2), "");
    EXPECT_EQ(row(3), "Verify the 'SET GLM=' statement in your AUTOEXEC.BAT file");
    EXPECT_EQ(row(4), "and reboot your computer after corrections are made.");
    EXPECT_EQ(row(5), "");
  }
  void expectGeneralReport() {
    EXPECT_EQ(row(1), "GLIMCFG has incurred an undefined error!") << dump(screen());
    EXPECT_EQ(row(2), "");
    EXPECT_EQ(row(3), "Please consult GLIMBER.DOC for possible errors");
    EXPECT_EQ(row(4), "in the installation of your GLIMBER files.");
    EXPECT_EQ(row(5), "");
  }
  // The report stays on the screen after a 4-second pause and the program ends with a failure.
  void expectReportEnding(std::optional<int> status) {
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(*status, 0);
    EXPECT_EQ(backend.pauses(), std::vector<int>{73});
    EXPECT_TRUE(backend.wasShutDown());
    EXPECT_TRUE(backend.leftVisible());
    ASSERT_TRUE(backend.finalScreen().has_value());
    EXPECT_EQ(rowBytesTrimmed(*backend.finalScreen(), 3), rowBytesTrimmed(screen(), 3));
  }
};

TEST_F(Startup, MissingConfigurationNamesItsFullPath) {
  std::filesystem::remove(dir / "GLIMBER.CFG");
  press("xy");
  backend.pressKeyAt(20, "\x1b");  // during the pause
  std::optional<int> status = run();
  expectNotFoundReport(installDir() + "GLIMBER.CFG");
  expectReportEnding(status);
  // The pause neither ends early nor reads the keys.
  EXPECT_EQ(backend.keysLeft(), 3u);
  EXPECT_EQ(backend.clockTicks(), 73);
  // Shown in the colours in effect: light grey on black at start-up.
  EXPECT_EQ(runColors(screen(), 1, 1, 80), (Colors{7, 0}));
}

TEST_F(Startup, MissingConfigurationWithoutGlmIsTheBareName) {
  for (const char* glm : {static_cast<const char*>(nullptr), ""}) {
    if (glm) {
      setenv("GLM", glm, 1);
    } else {
      unsetenv("GLM");
    }
    std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::create_directory(dir / "empty");
    ASSERT_EQ(chdir((dir / "empty").c_str()), 0);
    ScriptedBackend freshBackend;
    Console freshConsole(freshBackend);
    EditorRunOptions options;
    int status = runGlimcfg(freshConsole, options);
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    EXPECT_NE(status, 0);
    EXPECT_EQ(rowBytesTrimmed(freshConsole.screen(), 1), "GLIMBER is unable to find GLIMBER.CFG!");
  }
}

TEST_F(Startup, ConfigurationInTheCurrentDirectoryWithoutGlm) {
  unsetenv("GLM");
  std::filesystem::path cwd = std::filesystem::current_path();
  ASSERT_EQ(chdir(dir.c_str()), 0);
  std::optional<int> status = run();
  ASSERT_EQ(chdir(cwd.c_str()), 0);
  EXPECT_FALSE(status.has_value());
  EXPECT_EQ(bytesAt(screen(), 7, 38, 11), "GLIMBER.ANS") << dump(screen());
}

TEST_F(Startup, VersionFourFileGetsTheGeneralReport) {
  std::string text = fixtureConfigText(sampleRecord());
  // Without the database line, as a version-4 file is.
  std::string line4 = "GLIMBER.DAT\r\n";
  text.erase(text.find(line4), line4.size());
  writeFile("GLIMBER.CFG", text);
  std::optional<int> status = run();
  expectGeneralReport();
  expectReportEnding(status);
}

TEST_F(Startup, MissingInstallationDirectoryGetsTheGeneralReport) {
  setenv("GLM", (dir / "nowhere").c_str(), 1);
  std::optional<int> status = run();
  expectGeneralReport();
  expectReportEnding(status);
}

TEST_F(Startup, NumberOutOfRangeGetsTheGeneralReport) {
  std::string text = fixtureConfigText(sampleRecord());
  writeFile("GLIMBER.CFG", text.substr(0, text.rfind(" 1 \r\n")) + " 40000 \r\n");
  std::optional<int> status = run();
  expectGeneralReport();
  expectReportEnding(status);
}

// Files an operator may have damaged by hand or copied badly: each ends in the general report,
// and the file is left exactly as it was.
TEST_F(Startup, MalformedConfigurationsGetTheGeneralReportAndStayUntouched) {
  const std::string good = fixtureConfigText(sampleRecord());
  std::string lfOnly = good;
  for (std::size_t at; (at = lfOnly.find("\r\n")) != std::string::npos;) lfOnly.erase(at, 1);
  std::string junk;
  for (int i = 0; i < 600; ++i) junk += static_cast<char>((i * 37 + 11) % 256);
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"too short", good.substr(0, good.find(" 1 \r\n"))},
      {"LF-only line ends, too short", lfOnly.substr(0, lfOnly.find(" 1 \n"))},
      {"Ctrl-Z before the numbers",
       good.substr(0, good.find("1136373740")) + "\x1a" + good.substr(good.find("1136373740"))},
      {"binary junk", junk},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    writeFile("GLIMBER.CFG", bytes);
    ScriptedBackend fresh;
    Console console(fresh);
    EditorRunOptions options;
    std::optional<int> status;
    try {
      status = runGlimcfg(console, options);
    } catch (const ScriptExhausted&) {
    }
    ASSERT_TRUE(status.has_value()) << dump(console.screen());
    EXPECT_EQ(*status, 1);
    EXPECT_EQ(rowBytesTrimmed(console.screen(), 1), "GLIMCFG has incurred an undefined error!");
    EXPECT_EQ(readFile("GLIMBER.CFG"), bytes);
  }
}

TEST_F(Startup, DirectoryInPlaceOfTheConfigurationGetsTheGeneralReport) {
  std::filesystem::remove(dir / "GLIMBER.CFG");
  std::filesystem::create_directory(dir / "GLIMBER.CFG");
  std::optional<int> status = run();
  expectGeneralReport();
  expectReportEnding(status);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "GLIMBER.CFG"));
}

TEST_F(Startup, LongMissingPathWrapsWithoutAnotherError) {
  std::filesystem::path deep = dir / std::string(70, 'd');
  std::filesystem::create_directory(deep);
  setenv("GLM", deep.c_str(), 1);
  std::optional<int> status = run();
  std::string expected = "GLIMBER is unable to find " + deep.string() + "/GLIMBER.CFG!";
  ASSERT_GT(expected.size(), 80u);
  EXPECT_EQ(bytesAt(screen(), 1, 1, 80) + rowBytesTrimmed(screen(), 2), expected) << dump(screen());
  EXPECT_EQ(row(4), "Verify the 'SET GLM=' statement in your AUTOEXEC.BAT file");
  expectReportEnding(status);
}

TEST_F(Startup, CommandLineSelectsTheCursorShape) {
  struct Case {
    std::string commandLine;
    int start;
  };
  for (const Case& c : {Case{"", 6}, Case{"m", 11}, Case{"/MONO", 11}, Case{"-x C:\\MENU", 11},
                        Case{"/color", 6}}) {
    ScriptedBackend freshBackend;
    Console freshConsole(freshBackend);
    EditorRunOptions options;
    options.commandLine = c.commandLine;
    EXPECT_THROW(runGlimcfg(freshConsole, options), ScriptExhausted);
    const CursorState& cursor = freshConsole.screen().cursor();
    EXPECT_TRUE(cursor.visible) << c.commandLine;
    EXPECT_EQ(cursor.startLine, c.start) << c.commandLine;
    EXPECT_EQ(cursor.stopLine, c.start + 1) << c.commandLine;
  }
}

TEST_F(Startup, EscapeAtTheFirstPromptEndsWithAnEmptyScreen) {
  press("\x1b");
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(backend.wasShutDown());
  EXPECT_FALSE(backend.leftVisible());
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(row(r), "") << r;
  EXPECT_TRUE(backend.pauses().empty());
}

}  // namespace
}  // namespace glim::test
