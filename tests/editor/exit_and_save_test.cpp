#include "editor/exit_and_save.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/run_time_error.h"
#include "console/scripted_backend.h"
#include "editor/maker_texts.h"
#include "files/installation_lock.h"
#include "screens/screen_helpers.h"
#include "tests/support/sample_record.h"
#include "tests/support/screen_text.h"
#include "tests/support/temp_install.h"

namespace glim {
namespace {

using test::bytesAt;
using test::Colors;
using test::dump;
using test::rowBytesTrimmed;
using test::runColors;

// The sample record with numbers that show each number line's place in the file.
ConfigRecord savedRecord() {
  ConfigRecord r = test::sampleRecord();
  r.trailingBlankLines = 2;
  r.retrievalMode = 1;
  r.messageCount = 125;
  r.nextMessage = 17;
  return r;
}

// The file the save must produce for savedRecord() with its texts replaced, spelled out here
// rather than taken from the writer under test.
std::string expectedFile(const ConfigRecord& r) {
  return r.colorOutputFile + "\r\n" + r.monoOutputFile + "\r\n" + r.destinationPath + "\r\n" +
         r.databaseFile + "\r\n" + r.prefaceText + "\r\n" + r.displayOptions + "\r\n" +
         " 1 \r\n 2 \r\n 1 \r\n 125 \r\n 17 \r\n";
}

enum class Ended { MainScreen, Quit, Waiting };

// The exit command on a scripted console, with GLIMBER.CFG in a temporary directory.
class ExitCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = tempDir.path();
    state.record = savedRecord();
    deriveWorkingValues(state);
    // Its own installation, so that the save's lock never meets another test's.
    state.installDir = dir.string() + "/";
    state.configPath = (dir / "GLIMBER.CFG").string();
    writeOldFile();
  }
  void writeOldFile() { tempDir.write("GLIMBER.CFG", kOldFile); }
  std::string fileBytes() const { return tempDir.read("GLIMBER.CFG"); }
  // Every setting changed, so that a save writes the record as it stands over the old file.
  void markChanged() {
    state.settingChanged.fill(true);
    state.anyChanged = true;
  }
  Ended run(const std::string& keys) {
    backend.pressKeys(keys);
    try {
      EXPECT_EQ(exitCommand(state), Next::MainScreen);
      return Ended::MainScreen;
    } catch (const QuitEditor&) {
      return Ended::Quit;
    } catch (const ScriptExhausted&) {
      return Ended::Waiting;
    }
  }
  const Screen& screen() const { return console.screen(); }

  // A status line of the closing screen and the column it starts in; empty: the row stays blank.
  struct StatusLine {
    int column = 0;
    std::string text;
  };
  void expectClosingScreen(const StatusLine& status1, const StatusLine& status2) {
    const Screen& s = screen();
    SCOPED_TRACE(dump(s));
    auto expectAt = [&](int row, int column, const std::string& text, int color) {
      if (text.empty()) {
        EXPECT_EQ(rowBytesTrimmed(s, row), "") << row;
        return;
      }
      EXPECT_EQ(rowBytesTrimmed(s, row), std::string(column - 1, ' ') + text) << row;
      EXPECT_EQ(runColors(s, row, column, static_cast<int>(text.size())), (Colors{color, 0}))
          << row;
    };
    for (int row : {1, 2, 3, 4, 5, 8, 9, 12, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}) {
      EXPECT_EQ(rowBytesTrimmed(s, row), "") << row;
    }
    expectAt(6, status1.column, status1.text, 14);
    expectAt(7, status2.column, status2.text, 14);
    // Centred on 80 columns, a half column going to the even one.
    expectAt(10, 34, "GLIMBER V5.02", 15);
    expectAt(11, 24, kMakerNotice, 15);    // 31 characters
    expectAt(13, 18, kMakerContact1, 12);  // 43
    expectAt(14, 12, kMakerContact2, 12);  // 55
    expectAt(15, 18, kMakerContact3, 12);  // 44
    EXPECT_FALSE(s.cursor().visible);
    EXPECT_EQ(s.foreground(), 7);
    EXPECT_EQ(backend.pauses(), std::vector<int>{73});
  }

  static constexpr const char* kOldFile =
      "OLD.ANS\r\nOLD.ASC\r\n\r\nOLD.DAT\r\n\r\n1136373740\r\n"
      " 0 \r\n 0 \r\n 0 \r\n 0 \r\n 1 \r\nEXTRA LINE\r\n";

  test::TempDir tempDir;
  std::filesystem::path dir;
  ScriptedBackend backend;
  Console console{backend};
  EditorState state{console};
};

TEST_F(ExitCommand, NothingChangedEndsAtOnce) {
  EXPECT_EQ(run(""), Ended::Quit);
  expectClosingScreen({}, {});
  EXPECT_EQ(bytesAt(screen(), 10, 34, 13), "GLIMBER V5.02");
  EXPECT_EQ(fileBytes(), kOldFile);
}

TEST_F(ExitCommand, QuestionInItsFrame) {
  markChanged();
  EXPECT_EQ(run(""), Ended::Waiting);
  const Screen& s = screen();
  EXPECT_EQ(bytesAt(s, 20, 21, 39), "\xDA" + std::string(37, '\xC4') + "\xBF") << dump(s);
  EXPECT_EQ(bytesAt(s, 21, 21, 39),
            "\xB3   Write CONFIG File (Y/n/a)? " + std::string(7, ' ') + "\xB3");
  EXPECT_EQ(bytesAt(s, 22, 21, 39), "\xC0" + std::string(37, '\xC4') + "\xD9");
  EXPECT_EQ(runColors(s, 20, 21, 39), (Colors{15, 0}));
  EXPECT_EQ(runColors(s, 21, 25, 27), (Colors{7, 0}));
  EXPECT_TRUE(s.cursor().visible);
  EXPECT_EQ(s.cursorColumn(), 52);
}

TEST_F(ExitCommand, NoEndsWithoutWriting) {
  markChanged();
  EXPECT_EQ(run("5x\tn"), Ended::Quit);  // other keys are ignored without a beep
  EXPECT_TRUE(backend.tones().empty());
  expectClosingScreen({21, "Configuration Data has NOT been saved!"}, {});
  EXPECT_EQ(bytesAt(screen(), 6, 21, 38), "Configuration Data has NOT been saved!");
  EXPECT_EQ(fileBytes(), kOldFile);
}

TEST_F(ExitCommand, YesWritesTheElevenLines) {
  markChanged();
  state.record.colorOutputFile = "NEWS.ANS";
  backend.pressKeys("\r");
  backend.pressKeys("q");  // typed during the pause: stays queued, does not shorten it
  EXPECT_EQ(run(""), Ended::Quit);
  EXPECT_EQ(fileBytes(), expectedFile(state.record));
  expectClosingScreen({17, "GLIMBER is now custom configured for your BBS!"},
                      {9, "Remember to include GLIMBER.EXE in your nightly EVENT routine."});
  EXPECT_EQ(bytesAt(screen(), 6, 17, 5), "GLIMB");
  EXPECT_EQ(bytesAt(screen(), 7, 9, 8), "Remember");
  EXPECT_EQ(backend.keysLeft(), 1u);
}

TEST_F(ExitCommand, YesByLetter) {
  markChanged();
  EXPECT_EQ(run("y"), Ended::Quit);
  EXPECT_EQ(fileBytes(), expectedFile(state.record));
}

TEST_F(ExitCommand, AbortGoesBackWithTheChanges) {
  markChanged();
  state.record.colorOutputFile = "NEWS.ANS";
  const ConfigRecord edited = state.record;
  EXPECT_EQ(run("a"), Ended::MainScreen);
  EXPECT_EQ(state.record, edited);
  EXPECT_TRUE(state.anyChanged);
  EXPECT_TRUE(state.settingChanged[kColorFileSetting]);
  EXPECT_EQ(fileBytes(), kOldFile);
  EXPECT_TRUE(backend.pauses().empty());
}

TEST_F(ExitCommand, AtVariableConflictRefusesToWrite) {
  struct Case {
    const char* preface;
    const char* options;
    bool writes;
  };
  const Case cases[] = {
      {"@USER news", "1136373740", false},      // underlined
      {"\x15@USER news", "1136373744", false},  // background not 40
      {"\x15@USER news", "1136373740", true},   // neither: written
      {"No variable", "1136373744", true},
  };
  for (const Case& c : cases) {
    backend = ScriptedBackend();
    writeOldFile();
    state.record.prefaceText = c.preface;
    state.record.displayOptions = c.options;
    deriveWorkingValues(state);
    markChanged();
    SCOPED_TRACE(c.preface);
    if (c.writes) {
      EXPECT_EQ(run("\r"), Ended::Quit);
      EXPECT_EQ(fileBytes(), expectedFile(state.record));
      continue;
    }
    // The warning waits for a key, then the main screen comes back.
    EXPECT_EQ(run("\r "), Ended::MainScreen);
    EXPECT_EQ(bytesAt(screen(), 8, 27, 26), "WARNING! WARNING! WARNING!") << dump(screen());
    EXPECT_EQ(fileBytes(), kOldFile);
    EXPECT_TRUE(backend.pauses().empty());
  }
}

// While another program holds the installation, the question's frame says so once "Yes" is
// printed; keys typed meanwhile do nothing, Esc gives the wait up, and when the wait runs out
// nothing is written. The changes stay for a later X in every case.
TEST_F(ExitCommand, ABusyInstallationKeepsTheChangesForALaterTry) {
  state.installDir = dir.string() + "/";
  state.installationLockWait = std::chrono::milliseconds(50);
  markChanged();
  state.record.colorOutputFile = "NEWS.ANS";
  const ConfigRecord edited = state.record;
  std::vector<std::string> shown;  // row 21 of every screen sent
  backend.onPresent = [&](const Screen& s) { shown.push_back(rowBytesTrimmed(s, 21)); };
  const std::string waiting = std::string(20, ' ') + "\xB3   Waiting for files: Esc gives up" +
                              std::string(3, ' ') + "\xB3";
  const auto expectKept = [&] {
    EXPECT_EQ(fileBytes(), kOldFile);
    EXPECT_EQ(state.record, edited);
    EXPECT_TRUE(state.anyChanged);
    EXPECT_TRUE(state.settingChanged[kColorFileSetting]);
    EXPECT_TRUE(backend.pauses().empty());  // no closing screen
  };
  {
    // The wait runs out: "x" and "q", typed during it, are dropped; the refusal takes " ".
    InstallationLock generatorRun(state.installDir, std::chrono::milliseconds(0));
    backend.pressKeys("\rxq");
    backend.pressKeyAt(1000, " ");
    EXPECT_EQ(run(""), Ended::MainScreen);
    const Screen& s = screen();
    SCOPED_TRACE(dump(s));
    // "Yes" is shown first, then the wait.
    const auto notice = std::find(shown.begin(), shown.end(), waiting);
    ASSERT_NE(notice, shown.end());
    EXPECT_NE(std::find(shown.begin(), notice,
                        std::string(20, ' ') + "\xB3   Write CONFIG File (Y/n/a)? Yes" +
                            std::string(4, ' ') + "\xB3"),
              notice);
    EXPECT_EQ(bytesAt(s, 20, 21, 39), "\xDA" + std::string(37, '\xC4') + "\xBF");
    EXPECT_EQ(bytesAt(s, 21, 21, 39), "\xB3   GLIMBER.CFG is in use: not saved! \xB3");
    EXPECT_EQ(bytesAt(s, 22, 21, 39), "\xC0" + std::string(37, '\xC4') + "\xD9");
    EXPECT_EQ(runColors(s, 21, 25, 33), (Colors{7, 0}));
    EXPECT_EQ(backend.tones().size(), 1u);
    EXPECT_EQ(backend.keysLeft(), 0u);
    expectKept();
  }
  for (const char* quit : {"\x1b", "\x03"}) {
    // Esc or Ctrl-C during the wait: back to the main screen at once, without a refusal.
    InstallationLock generatorRun(state.installDir, std::chrono::milliseconds(0));
    state.installationLockWait = std::chrono::seconds(30);
    shown.clear();
    const auto tones = backend.tones().size();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run(std::string("\r") + quit), Ended::MainScreen);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_NE(std::find(shown.begin(), shown.end(), waiting), shown.end());
    EXPECT_EQ(backend.tones().size(), tones);
    expectKept();
  }
  // Esc at the refusal still ends the editor.
  {
    InstallationLock generatorRun(state.installDir, std::chrono::milliseconds(0));
    state.installationLockWait = std::chrono::milliseconds(50);
    backend.pressKeyAt(backend.clockTicks() + 1000, "\x1B");
    EXPECT_EQ(run("\r"), Ended::Quit);
    EXPECT_EQ(fileBytes(), kOldFile);
  }
  // Once the run is over, X saves the same changes.
  EXPECT_EQ(run("\r"), Ended::Quit);
  EXPECT_EQ(fileBytes(), expectedFile(edited));
}

// A killed `glimber --add` renamed its new database but not its GLIMBER.CFG. The save finishes
// that pair before it reads the file, so the operator's change joins the database's new count;
// otherwise the next run would take the leftover for the finished pair and undo the save.
TEST_F(ExitCommand, ASaveFinishesAPairThatAKilledAddLeft) {
  struct Row {
    const char* name;
    std::int16_t nextMessage;
    const char* answer;
    std::size_t setting;
    void (*change)(ConfigRecord&);
  };
  const Row rows[] = {
      {"a new colour file, answered y", 2, "y", kColorFileSetting,
       [](ConfigRecord& r) { r.colorOutputFile = "NEWS.ANS"; }},
      {"a new preface, answered Enter", 1, "\r", kPrefaceSetting,
       [](ConfigRecord& r) { r.prefaceText = "News"; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    state.installDir = dir.string() + "/";
    ConfigRecord before = test::sampleRecord();
    before.messageCount = 2;
    before.nextMessage = row.nextMessage;
    ConfigRecord added = before;
    added.messageCount = 3;
    tempDir.write("GLIMBER.CFG", test::fixtureConfigText(before));
    tempDir.write(".GLIMBER.CFG.new", test::fixtureConfigText(added));
    tempDir.write("GLIMBER.DAT", "@@001\r\none\r\n@@002\r\ntwo\r\n@@003\r\nthree\r\n");
    state.record = before;
    row.change(state.record);
    state.settingChanged = {};
    state.settingChanged[row.setting] = true;
    deriveWorkingValues(state);
    EXPECT_EQ(run(row.answer), Ended::Quit);
    ConfigRecord expected = added;
    row.change(expected);
    EXPECT_EQ(fileBytes(), test::fixtureConfigText(expected));
    EXPECT_FALSE(std::filesystem::exists(dir / ".GLIMBER.CFG.new"));
  }
}

// Another save made while the editor was open put an @-variable in the preface; the operator's
// own change of the background would join it into the conflict the editor never writes. Nothing
// is written, the warning names the setting, and the lock is free while it waits for its key.
TEST_F(ExitCommand, AConflictThatTheMergeWouldMakeIsNotWritten) {
  state.installDir = dir.string() + "/";
  ConfigRecord onDisk = savedRecord();
  onDisk.prefaceText = "\x15@USER's news";
  const std::string diskText = test::fixtureConfigText(onDisk);
  tempDir.write("GLIMBER.CFG", diskText);
  state.record.displayOptions = "1136373744";
  state.settingChanged[kOptionsSetting] = true;
  deriveWorkingValues(state);
  const ConfigRecord edited = state.record;
  bool lockFreeAtWarning = false;
  backend.onPresent = [&](const Screen& s) {
    if (rowBytesTrimmed(s, 8).find("WARNING!") == std::string::npos) return;
    try {
      InstallationLock probe(state.installDir, std::chrono::milliseconds(0));
      lockFreeAtWarning = true;
    } catch (const InstallationBusy&) {
    }
  };
  EXPECT_EQ(run("y "), Ended::MainScreen);
  SCOPED_TRACE(dump(screen()));
  EXPECT_EQ(bytesAt(screen(), 13, 32, 16), "Color Background");
  EXPECT_TRUE(lockFreeAtWarning);
  EXPECT_EQ(fileBytes(), diskText);
  EXPECT_EQ(state.record, edited);
  EXPECT_TRUE(state.settingChanged[kOptionsSetting]);
  EXPECT_TRUE(backend.pauses().empty());

  // A conflict of the file's own, in settings the operator left alone, does not stop a save of
  // another setting: those settings stay as the file has them.
  backend = ScriptedBackend();
  onDisk.displayOptions = "1136373744";
  tempDir.write("GLIMBER.CFG", test::fixtureConfigText(onDisk));
  state.record = savedRecord();
  state.settingChanged = {};
  state.record.colorOutputFile = "NEWS.ANS";
  state.settingChanged[kColorFileSetting] = true;
  deriveWorkingValues(state);
  EXPECT_EQ(run("y"), Ended::Quit);
  onDisk.colorOutputFile = "NEWS.ANS";
  EXPECT_EQ(fileBytes(), test::fixtureConfigText(onDisk));
}

TEST_F(ExitCommand, FailingWriteIsARunTimeError) {
  markChanged();
  state.configPath = (dir / "missing" / "GLIMBER.CFG").string();
  backend.pressKeys("\r");
  try {
    exitCommand(state);
    ADD_FAILURE() << "no error";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.path(), state.configPath);  // the file the error screen names
  }
  EXPECT_TRUE(backend.pauses().empty());  // no closing screen
  EXPECT_EQ(fileBytes(), kOldFile);
}

}  // namespace
}  // namespace glim
