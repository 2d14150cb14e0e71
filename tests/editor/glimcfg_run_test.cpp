/*
 * Starts the editor on a scripted console in a temporary installation and checks what it makes of
 * GLM, GLIMBER.CFG and the command line. A start that fails must return a nonzero status and leave
 * its report on the screen; one that succeeds goes on to ask for a key, which shows as
 * ScriptExhausted or as an empty status from run(). Tests that loop over cases build a new backend
 * and console each time, so that pauses and screens do not mix. GLM and the current directory
 * belong to the whole process, so a test that changes directory goes back itself.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/editor_fixture.h"

namespace glim::test {
namespace {

class Startup : public EditorFixture {
 protected:
  // For names that fit on row 1: the words around the name take 27 columns, which leaves 53. A
  // longer one wraps and moves the rows below it.
  void expectNotFoundReport(const std::string& fileName) {
    EXPECT_EQ(row(1), "GLIMBER is unable to find " + fileName + "!") << dump(screen());
    EXPECT_EQ(row(2), "");
    EXPECT_EQ(row(3), "Verify the 'SET GLM=' statement in your AUTOEXEC.BAT file");
    EXPECT_EQ(row(4), "and reboot your computer after corrections are made.");
    EXPECT_EQ(row(5), "");
  }
  // The report stays on the screen after a 4-second pause and the program ends with a failure.
  void expectReportEnding(std::optional<int> status) {
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(*status, 0);
    // Pauses are counted in timer ticks, about 18.2 a second: 4 x 18.2 = 72.8, rounded to 73.
    EXPECT_EQ(backend.pauses(), std::vector<int>{73});
    EXPECT_TRUE(backend.wasShutDown());
    EXPECT_TRUE(backend.leftVisible());
    ASSERT_TRUE(backend.finalScreen().has_value());
    EXPECT_EQ(rowBytesTrimmed(*backend.finalScreen(), 3), rowBytesTrimmed(screen(), 3));
  }
};

TEST_F(Startup, MissingConfigurationNamesItsFullPath) {
  std::filesystem::remove(dir / "GLIMBER.CFG");
  // Two keys wait from the start and a third arrives at tick 20 of 73, so 2 + 1 must still be
  // queued at the end.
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
  // An unset GLM and an empty one must act alike. The cast gives both list elements the same type,
  // without which the list would not compile.
  for (const char* glm : {static_cast<const char*>(nullptr), ""}) {
    if (glm) {
      setenv("GLM", glm, 1);
    } else {
      unsetenv("GLM");
    }
    std::filesystem::path cwd = std::filesystem::current_path();
    // The fixture's own directory holds a GLIMBER.CFG, so the bare name has to be looked up in an
    // empty one. On the second pass the directory exists already, which is no error.
    std::filesystem::create_directory(dir / "empty");
    ASSERT_EQ(chdir((dir / "empty").c_str()), 0);
    ScriptedBackend freshBackend;
    Console freshConsole(freshBackend);
    EditorRunOptions options = optionsFromEnvironment();
    int status = runGlimcfg(freshConsole, options);
    // Go back before the checks: TearDown deletes this directory, and later tests would otherwise
    // run in one that is gone.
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
  // No status means that the editor got as far as waiting for a key, so the file was found and
  // read.
  EXPECT_FALSE(status.has_value());
  EXPECT_EQ(bytesAt(screen(), 7, 38, 11), "GLIMBER.ANS") << dump(screen());
}

// Files an operator may have damaged by hand or copied badly, and installations that are not
// whole: each ends in the general report, and the file is left exactly as it was.
TEST_F(Startup, UnreadableConfigurationsGetTheGeneralReportAndStayUntouched) {
  const std::string good = fixtureConfigText(sampleRecord());
  std::string version4 = good;  // without the database line, as a version-4 file is
  // 11 characters and CR LF make 13 bytes, which leaves ten lines of the eleven.
  version4.erase(version4.find("GLIMBER.DAT\r\n"), 13);
  std::string lfOnly = good;
  for (std::size_t at; (at = lfOnly.find("\r\n")) != std::string::npos;) lfOnly.erase(at, 1);
  std::string junk;
  // Fixed junk, the same on each run: 37 is odd, so the first 256 steps (11, 48, 85, ...) give
  // each byte value once, control characters included.
  for (int i = 0; i < 600; ++i) junk += static_cast<char>((i * 37 + 11) % 256);
  enum class Where { File, GlmNamesNoDirectory, DirectoryInItsPlace };
  struct Case {
    const char* name;
    std::string bytes;
    Where where = Where::File;
  };
  // The cuts rely on the sample's numbers: its first " 1 " line is the first number, so cutting
  // there leaves the six texts; its last is the final line, replaced by 40000, which is beyond a
  // 16-bit integer's 32767.
  const Case cases[] = {
      {"version 4", version4},
      {"a number out of range", good.substr(0, good.rfind(" 1 \r\n")) + " 40000 \r\n"},
      {"empty", ""},
      {"too short", good.substr(0, good.find(" 1 \r\n"))},
      {"LF-only line ends, too short", lfOnly.substr(0, lfOnly.find(" 1 \n"))},
      {"Ctrl-Z before the numbers",
       good.substr(0, good.find("1136373740")) + "\x1a" + good.substr(good.find("1136373740"))},
      {"binary junk", junk},
      {"GLM names a missing directory", good, Where::GlmNamesNoDirectory},
      {"a directory in place of the file", "", Where::DirectoryInItsPlace},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // remove_all takes a file or a directory, so the cases can stand in any order.
    std::filesystem::remove_all(dir / "GLIMBER.CFG");
    if (c.where == Where::DirectoryInItsPlace) {
      std::filesystem::create_directory(dir / "GLIMBER.CFG");
    } else {
      writeFile("GLIMBER.CFG", c.bytes);
    }
    // Even when GLM points elsewhere, a good file lies in dir; the report then comes from the
    // missing directory alone.
    ScopedEnv glm(
        "GLM", c.where == Where::GlmNamesNoDirectory ? (dir / "nowhere").string() : dir.string());
    ScriptedBackend fresh;
    Console console(fresh);
    // Stays empty if the editor accepts the file and asks for a key; the assertion below then
    // fails with the screen shown.
    std::optional<int> status;
    try {
      status = runGlimcfg(console, optionsFromEnvironment());
    } catch (const ScriptExhausted&) {
    }
    const Screen& s = console.screen();
    ASSERT_TRUE(status.has_value()) << dump(s);
    EXPECT_EQ(*status, 1);
    EXPECT_EQ(rowBytesTrimmed(s, 1), "GLIMCFG has incurred an undefined error!") << dump(s);
    EXPECT_EQ(rowBytesTrimmed(s, 2), "");
    EXPECT_EQ(rowBytesTrimmed(s, 3), "Please consult GLIMBER.DOC for possible errors");
    EXPECT_EQ(rowBytesTrimmed(s, 4), "in the installation of your GLIMBER files.");
    EXPECT_EQ(rowBytesTrimmed(s, 5), "");
    // The report stays on the screen after a 4-second pause.
    EXPECT_EQ(fresh.pauses(), std::vector<int>{73});
    EXPECT_TRUE(fresh.wasShutDown());
    EXPECT_TRUE(fresh.leftVisible());
    ASSERT_TRUE(fresh.finalScreen().has_value());
    EXPECT_EQ(rowBytesTrimmed(*fresh.finalScreen(), 3), rowBytesTrimmed(s, 3));
    if (c.where == Where::DirectoryInItsPlace) {
      EXPECT_TRUE(std::filesystem::is_directory(dir / "GLIMBER.CFG"));
    } else {
      EXPECT_EQ(readFile("GLIMBER.CFG"), c.bytes);
    }
  }
}

TEST_F(Startup, LongMissingPathWrapsWithoutAnotherError) {
  // 70 characters, with the 26 before the path and the 13 after it, already exceed 80 columns.
  std::filesystem::path deep = dir / std::string(70, 'd');
  std::filesystem::create_directory(deep);
  setenv("GLM", deep.c_str(), 1);
  std::optional<int> status = run();
  std::string expected = "GLIMBER is unable to find " + deep.string() + "/GLIMBER.CFG!";
  ASSERT_GT(expected.size(), 80u);
  EXPECT_EQ(bytesAt(screen(), 1, 1, 80) + rowBytesTrimmed(screen(), 2), expected) << dump(screen());
  // One row lower than in the short report, because the path took row 2 as well.
  EXPECT_EQ(row(4), "Verify the 'SET GLM=' statement in your AUTOEXEC.BAT file");
  expectReportEnding(status);
}

TEST_F(Startup, CommandLineSelectsTheCursorShape) {
  struct Case {
    std::string commandLine;
    int start;
  };
  // An m in either case is enough, wherever it stands: the one in MENU selects 11, while "/color"
  // has none and keeps 6.
  for (const Case& c : {Case{"", 6}, Case{"m", 11}, Case{"/MONO", 11}, Case{"-x C:\\MENU", 11},
                        Case{"/color", 6}}) {
    ScriptedBackend freshBackend;
    Console freshConsole(freshBackend);
    EditorRunOptions options = optionsFromEnvironment();
    options.commandLine = c.commandLine;
    // With no keys scripted, the editor stops at its first prompt, where the cursor is visible and
    // its shape can be read.
    EXPECT_THROW(runGlimcfg(freshConsole, options), ScriptExhausted);
    const CursorState& cursor = freshConsole.screen().cursor();
    EXPECT_TRUE(cursor.visible) << c.commandLine;
    EXPECT_EQ(cursor.startLine, c.start) << c.commandLine;
    EXPECT_EQ(cursor.stopLine, c.start + 1) << c.commandLine;
  }
}

// Leaving by Escape is a normal end, unlike the reports: status 0, no pause, and nothing left to
// read.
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
