/*
 * Runs the GLIMBER.CFG conversion against temporary installations and checks the file left behind,
 * the exit status and the final screen. A test prepares the file and the GLM setting, passes a
 * ConvRun to convert(), then reads the scripted backend's record of tones, pauses and shutdown.
 * Outcomes fall into three screens: success, the general report, and the not-found text, and the
 * shared expect helpers check the parts that recur. Refused input must also leave the file byte
 * for byte as it was.
 */
#include "converter/conv45.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "console/scripted_backend.h"
#include "files/installation_lock.h"
#include "screens/screen_helpers.h"
#include "tests/support/screen_text.h"
#include "tests/support/temp_install.h"

namespace glim {
namespace {

using test::Colors;
using test::ScopedEnv;
using test::TempDir;
using test::TempInstall;

// Ten lines: two file names, a directory, the title, the display options and five numbers. The
// blanks around the title are there to show that texts are not trimmed.
const std::string kVersion4 =
    "GLIMCLR.BBS\r\nGLIMMON.BBS\r\nC:\\PCB\\GEN\\\r\n  Today's GLIMBER  \r\n11363737\r\n 1 \r\n"
    " 1 \r\n 0 \r\n 8 \r\n 1 \r\n";
// What kVersion4 must become: GLIMBER.DAT is inserted as the fourth line, and 40 is appended to
// the options, so 11363737 turns into 1136373740. The other lines keep their bytes.
const std::string kVersion5 =
    "GLIMCLR.BBS\r\nGLIMMON.BBS\r\nC:\\PCB\\GEN\\\r\nGLIMBER.DAT\r\n  Today's GLIMBER  \r\n"
    "1136373740\r\n 1 \r\n 1 \r\n 0 \r\n 8 \r\n 1 \r\n";

const std::vector<std::string> kGeneralReport = {
    "GLIMBER has incurred an undefined error!",
    "",
    "If CONV45.EXE has been run successfully before, it should",
    "not be run again with the same GLIMBER.CFG file.",
    "",
    "Please consult GLIMBER.DOC for possible errors",
    "in the installation of your GLIMBER files."};

// Keeps the backend and console alive after the conversion returns, so that the last screen and
// the recorded calls can still be examined.
struct ConvRun {
  ScriptedBackend backend;
  // Holds a reference to backend, so it must stay declared after it: members are built in this
  // order and destroyed in reverse.
  Console console{backend};
  int status = -1;
  const Screen& screen() const { return console.screen(); }
};

// The environment as main() would read it, with the test's GLM and drives.
void convert(ConvRun& run) { run.status = runConv45(run.console, readEnvironment()); }

// The row holds exactly `text` from `column`, in colour 7 on 0 unless told otherwise.
void expectRow(const Screen& screen, int row, const std::string& text, int column,
               Colors colors = {7, 0}) {
  SCOPED_TRACE("row " + std::to_string(row) + "\n" + test::dump(screen));
  // Returning here keeps `column` out of the check. Callers pass 0 for blank rows, and column - 1
  // would then be an impossible string length.
  if (text.empty()) {
    EXPECT_EQ(test::rowBytesTrimmed(screen, row), "");
    return;
  }
  // Leading blanks are part of the comparison, so text that is right but one column off fails.
  EXPECT_EQ(test::rowBytesTrimmed(screen, row), std::string(column - 1, ' ') + text);
  EXPECT_EQ(test::runColors(screen, row, column, static_cast<int>(text.size())), colors);
}

void expectReportTiming(const ConvRun& run) {
  // An ASSERT, because the next line indexes the first tone and must not run on an empty list.
  ASSERT_EQ(run.backend.tones().size(), 1u);
  EXPECT_EQ(run.backend.tones()[0].frequency, 880);
  EXPECT_EQ(run.backend.pauses(), std::vector<int>{91});
  EXPECT_TRUE(run.backend.wasShutDown());
  EXPECT_TRUE(run.backend.leftVisible());
  EXPECT_FALSE(run.screen().cursor().visible);
}

void expectGeneralReport(const ConvRun& run) {
  EXPECT_NE(run.status, 0);
  // The zeros belong to the empty report lines, for which expectRow ignores the column.
  const int columns[] = {20, 0, 12, 16, 0, 17, 19};
  for (int i = 0; i < 7; ++i) expectRow(run.screen(), i + 1, kGeneralReport[i], columns[i]);
  expectRow(run.screen(), 8, "", 0);
  expectReportTiming(run);
}

TEST(Conv45, ConvertsAVersion4FileAndSaysSo) {
  TempInstall dir;
  dir.write("GLIMBER.CFG", kVersion4);
  ConvRun run;
  // The installation is free again while the success screen stands for its five seconds.
  bool lockFreeAtSuccess = false;
  run.backend.onPresent = [&](const Screen& screen) {
    // Row 6 is the first row the success screen fills, so a present with that row blank comes from
    // an earlier stage.
    if (test::rowBytesTrimmed(screen, 6).empty()) return;
    try {
      // With no waiting time a held lock throws InstallationBusy at once. The callback runs inside
      // the conversion, so a longer wait would only hold it up. The flag also stays false if the
      // success screen is never presented.
      InstallationLock probe(dir.installDir(), std::chrono::milliseconds(0));
      lockFreeAtSuccess = true;
    } catch (const InstallationBusy&) {
    }
  };
  convert(run);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(lockFreeAtSuccess);
  EXPECT_EQ(dir.read("GLIMBER.CFG"), kVersion5);
  const Screen& s = run.screen();
  expectRow(s, 6, "Your GLIMBER.CFG file has been successfully converted", 14, {14, 0});
  expectRow(s, 7, "for use with GLIMBER V5.0!", 27, {14, 0});
  expectRow(s, 10, "CONV45.EXE may now be deleted from your hard disk.", 15, {14, 0});
  for (int row : {1, 2, 3, 4, 5, 8, 9, 11, 25}) expectRow(s, row, "", 0);
  expectReportTiming(run);
}

// While a glimber run or a glimcfg save holds the installation, the screen says that it waits;
// when the other program is done, the conversion goes on.
TEST(Conv45, SaysThatItWaitsWhileTheInstallationIsBusy) {
  TempInstall dir;
  dir.write("GLIMBER.CFG", kVersion4);
  ConvRun run;
  std::optional<InstallationLock> generatorRun;
  generatorRun.emplace(dir.installDir(), std::chrono::milliseconds(0));
  std::vector<std::string> waitRows;
  run.backend.onPresent = [&](const Screen& screen) {
    // Only the first present is recorded, since the lock is released at its end. The three waiting
    // lines must therefore all be on the screen by then.
    if (!generatorRun) return;
    for (int row = 1; row <= 25; ++row) {
      const std::string text = test::rowBytesTrimmed(screen, row);
      if (!text.empty()) waitRows.push_back(text.substr(text.find_first_not_of(' ')));
    }
    // Nothing may be written before the conversion has the lock.
    EXPECT_EQ(dir.read("GLIMBER.CFG"), kVersion4);
    generatorRun.reset();  // the run ends
  };
  convert(run);
  EXPECT_EQ(waitRows, (std::vector<std::string>{"GLIMBER.CFG is in use by another program",
                                                "(a glimber run, a glimcfg save or command 9).",
                                                "Waiting for it to finish..."}));
  EXPECT_EQ(run.status, 0) << test::dump(run.screen());
  EXPECT_EQ(dir.read("GLIMBER.CFG"), kVersion5);
  expectRow(run.screen(), 6, "Your GLIMBER.CFG file has been successfully converted", 14, {14, 0});
  expectRow(run.screen(), 12, "", 0);
}

TEST(Conv45, CompletesTheDisplayOptionsOnceAndCopiesTextsAsTheyAre) {
  struct Case {
    std::string options, converted;
  };
  // The options gain 40 when shorter than ten characters, with no padding: 113637 becomes 11363740
  // and an empty line becomes 40. Ten characters, as in 1136373744, stay unchanged.
  for (const Case& c : {Case{"11363737", "1136373740"}, Case{"113637", "11363740"},
                        Case{"1136373744", "1136373744"}, Case{"", "40"}}) {
    TempInstall dir("/");
    dir.write("GLIMBER.CFG", " A \r\nB\r\n\r\n\r\n" + c.options + "\r\n0\r\n6\r\n1\r\n0\r\n1\r\n");
    ConvRun run;
    convert(run);
    EXPECT_EQ(run.status, 0) << test::dump(run.screen());
    // The blanks around A and the empty title survive, while the numbers are rewritten with a
    // blank on either side, so 0 becomes " 0 ".
    EXPECT_EQ(dir.read("GLIMBER.CFG"), " A \r\nB\r\n\r\nGLIMBER.DAT\r\n\r\n" + c.converted +
                                           "\r\n 0 \r\n 6 \r\n 1 \r\n 0 \r\n 1 \r\n");
  }
}

TEST(Conv45, RefusesWhatIsNoVersion4FileAndLeavesItAlone) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The second case has the ten lines of version 4 and numbers in range, so only the .DAT in its
  // title rules it out. MSGS.TXT gives no such sign, but the extra line moves the options to sixth
  // place, where version 4 has its first number, and 1136373740 is far above 6. The last case ends
  // after two of the five numbers.
  const Case cases[] = {
      {"version 5", kVersion5},
      {"fourth line holds .DAT",
       "C\r\nM\r\n\r\nSee MSGS.DAT\r\n11363737\r\n1\r\n1\r\n0\r\n8\r\n1\r\n"},
      {"version 5 named MSGS.TXT",
       "C\r\nM\r\n\r\nMSGS.TXT\r\nHi\r\n1136373740\r\n1\r\n1\r\n0\r\n8\r\n1\r\n"},
      {"first number above 6", "C\r\nM\r\n\r\nHi\r\n11363737\r\n7\r\n1\r\n0\r\n8\r\n1\r\n"},
      {"too short", "C\r\nM\r\n\r\nHi\r\n11363737\r\n1\r\n1\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempInstall dir;
    dir.write("GLIMBER.CFG", c.bytes);
    ConvRun run;
    convert(run);
    expectGeneralReport(run);
    EXPECT_EQ(dir.read("GLIMBER.CFG"), c.bytes);
    // No lock or work file may stay behind after a refusal.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"GLIMBER.CFG"});
  }
}

TEST(Conv45, ASecondRunShowsTheReportAndKeepsTheFile) {
  TempInstall dir;
  dir.write("GLIMBER.CFG", kVersion4);
  ConvRun first;
  convert(first);
  ASSERT_EQ(first.status, 0);
  ConvRun second;
  convert(second);
  expectGeneralReport(second);
  EXPECT_EQ(dir.read("GLIMBER.CFG"), kVersion5);
}

// Checks the rows below the file name line. `firstRow` is the blank row right after it: 2 when the
// name fits on one row, 3 when it wraps.
void expectNotFoundTail(const ConvRun& run, int firstRow) {
  expectRow(run.screen(), firstRow, "", 0);
  expectRow(run.screen(), firstRow + 1, "Verify the 'SET GLM=' statement in your AUTOEXEC.BAT file",
            12);
  expectRow(run.screen(), firstRow + 2, "and reboot your computer after corrections are made.", 14);
  expectRow(run.screen(), firstRow + 3, "", 0);
  expectReportTiming(run);
  EXPECT_NE(run.status, 0);
}

TEST(Conv45, AMissingFileIsNamed) {
  TempInstall dir;
  ConvRun run;
  convert(run);
  std::string line = "GLIMBER is unable to find  " + dir.text() + "/GLIMBER.CFG!";
  // The fixed text takes 40 characters, so the temporary path may have at most 38 for the line to
  // fit on one centred row.
  ASSERT_LE(line.size(), 78u);
  expectRow(run.screen(), 1, line, centeredColumn(static_cast<int>(line.size())));
  expectNotFoundTail(run, 2);
  EXPECT_TRUE(dir.names().empty());
}

TEST(Conv45, WithoutGlmTheBareNameIsNamed) {
  TempDir dir;
  std::filesystem::path old = std::filesystem::current_path();
  // Without GLM the name is relative, so the test moves to an empty directory where no stray
  // GLIMBER.CFG can be found. The working directory belongs to the whole process and is put back
  // before the checks.
  std::filesystem::current_path(dir.path());
  ScopedEnv glm("GLM", std::nullopt);
  ConvRun run;
  convert(run);
  std::filesystem::current_path(old);
  expectRow(run.screen(), 1, "GLIMBER is unable to find  GLIMBER.CFG!", 20);
  expectNotFoundTail(run, 2);
}

TEST(Conv45, ALongFileNotFoundLineStartsAtColumnOneAndWraps) {
  TempDir dir;
  std::string sub = std::string(60, 'D');
  // The directory has to exist: a missing one leads to the general report instead of the not-found
  // text.
  std::filesystem::create_directory(dir.path() / sub);
  ScopedEnv glm("GLM", dir.text() + "/" + sub);
  ConvRun run;
  convert(run);
  std::string line = "GLIMBER is unable to find  " + dir.text() + "/" + sub + "/GLIMBER.CFG!";
  ASSERT_GT(line.size(), 80u);
  // The line is 101 characters plus the temporary path, so it is longer than one row by itself. A
  // path of up to 59 characters keeps it within two.
  ASSERT_LE(line.size(), 160u);
  expectRow(run.screen(), 1, line.substr(0, 80), 1);
  expectRow(run.screen(), 2, line.substr(80), 1);
  expectNotFoundTail(run, 3);
}

TEST(Conv45, AMissingDirectoryOrUnmappedDriveGetsTheGeneralReport) {
  TempDir dir;
  // Cleared so that a mapping in the tester's own environment cannot give Q: a directory.
  ScopedEnv unmapped("GLM_DRIVE_Q", std::nullopt);
  for (std::string glm : {dir.text() + "/NODIR", std::string("Q:\\BBS")}) {
    ScopedEnv env("GLM", glm);
    ConvRun run;
    convert(run);
    expectGeneralReport(run);
  }
}

TEST(Conv45, AFileThatCannotBeWrittenGetsTheGeneralReport) {
  TempInstall dir;
  auto file = dir.write("GLIMBER.CFG", kVersion4);
  // Only the file loses its write permission, not its directory. Putting a new file in its place
  // could still succeed there, so the file's own mode has to be respected.
  std::filesystem::permissions(
      file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  ConvRun run;
  convert(run);
  expectGeneralReport(run);
  EXPECT_EQ(dir.read("GLIMBER.CFG"), kVersion4);
}

// For a script that reads standard error, each failure is also one line there; a conversion
// says nothing there.
TEST(Conv45, AFailureIsAlsoOneLineForStandardError) {
  TempInstall dir;
  const std::string config = dir.text() + "/GLIMBER.CFG";
  struct Case {
    const char* name;
    std::optional<std::string> contents;
    std::string line;
  };
  // The order matters because the cases share one directory: the missing case must come before
  // anything is written, and the version 4 file then replaces the version 5 one.
  const Case cases[] = {
      {"missing", std::nullopt, "conv45: cannot find " + config + ": check GLM\n"},
      {"version 5", kVersion5,
       "conv45: " + config +
           ": a number out of range (error 6); it may be converted already, and nothing was "
           "changed\n"},
      {"version 4", kVersion4, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.contents) dir.write("GLIMBER.CFG", *c.contents);
    ConvRun run;
    std::ostringstream failures;
    run.status = runConv45(run.console, readEnvironment(), &failures);
    // An empty expected line marks the case that converts, so it also selects status 0.
    EXPECT_EQ(run.status, c.line.empty() ? 0 : 1);
    EXPECT_EQ(failures.str(), c.line);
  }
}

}  // namespace
}  // namespace glim
