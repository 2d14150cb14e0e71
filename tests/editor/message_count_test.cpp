#include "editor/message_count.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/run_time_error.h"
#include "files/installation_lock.h"
#include "messages/message_database.h"
#include "tests/support/editor_fixture.h"
#include "tests/support/failing_file_ops.h"

namespace glim {
namespace {

using test::bytesAt;
using test::Colors;
using test::dump;
using test::runColors;

const std::string kThree = "lead\r\n@@\r\none\r\n@@Hello\r\ntwo\r\n@@017 Title\r\nthree\r\n";
const std::string kThreeRenumbered = "lead\r\n@@001\r\none\r\n@@002\r\ntwo\r\n@@003\r\nthree\r\n";

// The value columns of the main screen's lines [9] and [0].
constexpr int kCountRow = 15;
constexpr int kNextRow = 16;
constexpr int kValueColumn = 37;

class MessageCount : public test::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    ConfigRecord record = test::sampleRecord();
    record.messageCount = 7;
    record.nextMessage = 5;
    writeConfigFile(record);
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir / name); }
};

TEST_F(MessageCount, AsksAfterOpeningBothFiles) {
  writeFile("GLIMBER.DAT", kThree);
  press("9");
  ASSERT_EQ(run(), std::nullopt);
  const Screen& s = screen();
  EXPECT_EQ(bytesAt(s, 20, 26, 29), "\xDA" + std::string(27, '\xC4') + "\xBF") << dump(s);
  EXPECT_EQ(bytesAt(s, 21, 26, 29), "\xB3   Random Sort (y/N)? " + std::string(5, ' ') + "\xB3");
  EXPECT_EQ(bytesAt(s, 22, 26, 29), "\xC0" + std::string(27, '\xC4') + "\xD9");
  EXPECT_EQ(runColors(s, 21, 30, 19), (Colors{7, 0}));
  EXPECT_TRUE(s.cursor().visible);
  EXPECT_EQ(readFile("GLIMBER.DAT"), kThree);
}

TEST_F(MessageCount, PlainOrderRenumbersAndMarksBothLines) {
  writeFile("GLIMBER.DAT", kThree);
  press("9\r");
  ASSERT_EQ(run(), std::nullopt);
  const Screen& s = screen();
  EXPECT_EQ(readFile("GLIMBER.DAT"), kThreeRenumbered);
  EXPECT_FALSE(exists("TEMP.DAT"));
  EXPECT_EQ(bytesAt(s, kCountRow, kValueColumn, 3), " 3 ") << dump(s);
  EXPECT_EQ(bytesAt(s, kNextRow, kValueColumn, 3), " 1 ");
  EXPECT_EQ(runColors(s, kCountRow, kValueColumn, 3), (Colors{11, 0}));
  EXPECT_EQ(runColors(s, kNextRow, kValueColumn, 3), (Colors{11, 0}));
  EXPECT_NE(row(5).find("PROPOSED"), std::string::npos) << dump(s);
  EXPECT_EQ(beeps(), 1);
}

// The database changes at once; the new numbers reach GLIMBER.CFG only with a save.
TEST_F(MessageCount, QuittingAfterwardsKeepsTheRenumberedDatabaseAndTheOldConfiguration) {
  writeFile("GLIMBER.DAT", kThree);
  const std::string config = readFile("GLIMBER.CFG");
  press("9n\x1b");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(readFile("GLIMBER.DAT"), kThreeRenumbered);
  EXPECT_EQ(readFile("GLIMBER.CFG"), config);
}

TEST_F(MessageCount, NoSeparatorLineCountsNothing) {
  writeFile("GLIMBER.DAT", "just text\r\n");
  press("9n");
  ASSERT_EQ(run(), std::nullopt);
  EXPECT_EQ(bytesAt(screen(), kCountRow, kValueColumn, 3), " 0 ") << dump(screen());
  EXPECT_EQ(bytesAt(screen(), kNextRow, kValueColumn, 3), " 1 ");
  EXPECT_EQ(readFile("GLIMBER.DAT"), "just text\r\n");
}

TEST_F(MessageCount, RandomOrderRewritesTheDatabase) {
  writeFile("GLIMBER.DAT", kThree);
  press("9y");
  ASSERT_EQ(run(), std::nullopt);
  // The fixture seeds the draw with 1.
  std::vector<std::int16_t> order = drawRandomOrder(3, 1);
  const char* bodies[] = {"", "one", "two", "three"};
  std::string expected = "lead\r\n";
  for (int i = 1; i <= 3; ++i) {
    expected += "@@" + formatMessageNumber(i) + "\r\n" + bodies[order[i]] + "\r\n";
  }
  EXPECT_EQ(readFile("GLIMBER.DAT"), expected);
  EXPECT_EQ(std::set<std::filesystem::path>(std::filesystem::directory_iterator(dir), {}),
            (std::set<std::filesystem::path>{dir / "GLIMBER.CFG", dir / "GLIMBER.DAT",
                                             dir / "GLIMBER.UND", dir / "UNDO1.DAT"}));
  EXPECT_EQ(bytesAt(screen(), kCountRow, kValueColumn, 3), " 3 ");
  EXPECT_EQ(runColors(screen(), kNextRow, kValueColumn, 3), (Colors{11, 0}));
}

TEST_F(MessageCount, MissingDatabaseIsNamedBeforeAnythingIsWritten) {
  press("9");
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(row(1), "GLIMBER is unable to find " + installDir() + "GLIMBER.DAT!");
  EXPECT_FALSE(exists("TEMP.DAT"));
  EXPECT_FALSE(exists("GLIMBER.DAT"));
}

// The work file stays, empty, as it was when the question was asked.
TEST_F(MessageCount, EscAtTheQuestionLeavesTheDatabaseAndAnEmptyWorkFile) {
  for (const char* quit : {"\x1b", "\x03"}) {
    writeFile("GLIMBER.DAT", kThree);
    writeFile("TEMP.DAT", "stale work\r\n");
    press(std::string("9") + quit);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(readFile("GLIMBER.DAT"), kThree);
    EXPECT_EQ(readFile("TEMP.DAT"), "");
    EXPECT_EQ(row(1), "");
  }
}

TEST_F(MessageCount, MoreThan999MessagesAreRefusedWithNothingChanged) {
  std::string big;
  for (int i = 0; i < 1000; ++i) big += "@@\r\nbody\r\n";
  writeFile("GLIMBER.DAT", big);
  press("9y");
  ASSERT_EQ(run(), std::nullopt);
  EXPECT_NE(row(21).find("Over 999 msgs: not renumbered!"), std::string::npos) << dump(screen());
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(readFile("GLIMBER.DAT"), big);
  EXPECT_FALSE(exists("TEMP.DAT"));

  press(" ");
  ASSERT_EQ(run(), std::nullopt);
  EXPECT_EQ(bytesAt(screen(), kCountRow, kValueColumn, 3), " 7 ") << dump(screen());
  EXPECT_EQ(runColors(screen(), kCountRow, kValueColumn, 3), (Colors{3, 0}));
  EXPECT_EQ(runColors(screen(), kNextRow, kValueColumn, 3), (Colors{3, 0}));
}

// The work file is TEMP.DAT: a database of that name (in any letter case) would be emptied by
// opening the work file, so the count is refused with the database untouched.
TEST_F(MessageCount, ADatabaseNamedLikeTheWorkFileIsRefused) {
  for (const char* name : {"TEMP.DAT", "temp.dat"}) {
    ConfigRecord record = test::sampleRecord();
    record.databaseFile = name;
    record.messageCount = 7;
    writeConfigFile(record);
    writeFile("TEMP.DAT", kThree);
    const int beepsBefore = beeps();
    press("9");
    ASSERT_EQ(run(), std::nullopt) << name;
    EXPECT_NE(row(21).find("TEMP.DAT can't be the database!"), std::string::npos) << dump(screen());
    EXPECT_EQ(beeps(), beepsBefore + 1);
    EXPECT_EQ(readFile("TEMP.DAT"), kThree) << name;

    press(" ");
    ASSERT_EQ(run(), std::nullopt);
    EXPECT_EQ(bytesAt(screen(), kCountRow, kValueColumn, 3), " 7 ") << dump(screen());
    EXPECT_EQ(runColors(screen(), kCountRow, kValueColumn, 3), (Colors{3, 0}));
    EXPECT_EQ(readFile("TEMP.DAT"), kThree) << name;
  }
}

// A rename that fails ends in the general report with the database complete.
TEST_F(MessageCount, AFailingRenameEndsInTheGeneralReport) {
  for (const char* answer : {"n", "y"}) {
    writeFile("GLIMBER.DAT", kThree);
    test::FailingFileOps refused(test::FailingFileOps::kRename, 0);
    files = &refused;
    press(std::string("9") + answer);
    EXPECT_EQ(run(), 1) << answer;
    EXPECT_EQ(row(1), "GLIMCFG has incurred an undefined error!") << answer;
    EXPECT_EQ(readFile("GLIMBER.DAT"), kThree) << answer;
    files = nullptr;
  }
}

// The flush of the new database fails (its data never reached the disk): command 9 fails in the
// general report, the database as it was and nothing of the work left beside it.
TEST_F(MessageCount, AFailingFlushLeavesTheDatabaseAsItWas) {
  for (const char* answer : {"n", "y"}) {
    writeFile("GLIMBER.DAT", kThree);
    test::FailingFileOps unflushed(test::FailingFileOps::kSyncFile, 0);
    files = &unflushed;
    press(std::string("9") + answer);
    EXPECT_EQ(run(), 1) << answer;
    EXPECT_EQ(row(1), "GLIMCFG has incurred an undefined error!") << answer;
    EXPECT_GE(unflushed.calls(), 1) << answer;
    EXPECT_EQ(readFile("GLIMBER.DAT"), kThree) << answer;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "GLIMBER.DAT" || name == "GLIMBER.CFG") << answer << ": " << name;
    }
    files = nullptr;
  }
}

class MessageCountProgress : public MessageCount {
 protected:
  MessageCountProgress() {
    // The progress rows, read at every screen sent: the clock asks for the screen after every
    // write by making each one look 1 s later than the last.
    recorder.millisecondClock = [this] { return now += 1000; };
    recorder.onPresent = [this](const Screen& screen) {
      rows.push_back(bytesAt(screen, 21, 1, 80));
    };
  }
  // Runs command 9 alone on a console that records row 21.
  void runCommand(const std::string& keys) {
    Console recordingConsole(recorder);
    EditorState state = commandState(recordingConsole);
    state.randomSeed = 1;
    recorder.pressKeys(keys);
    EXPECT_EQ(messageCountCommand(state), Next::MainScreen);
    EXPECT_EQ(state.record.messageCount, 3);
    EXPECT_EQ(state.record.nextMessage, 1);
    EXPECT_TRUE(state.settingChanged[kMessageCountSetting]);
    EXPECT_TRUE(state.settingChanged[kNextMessageSetting]);
    finalScreen = recordingConsole.screen();
  }
  // The editor as command 9 finds it, on the installation of the test.
  EditorState commandState(Console& console) const {
    EditorState state(console);
    state.installDir = installDir();
    state.databasePath = installDir() + "GLIMBER.DAT";
    state.workFilePath = installDir() + "TEMP.DAT";
    return state;
  }
  // The distinct texts of a stretch of row 21, in the order they were shown.
  std::vector<std::string> shown(int column, int length) const {
    std::vector<std::string> texts;
    for (const std::string& r : rows) {
      std::string text = r.substr(column - 1, length);
      if (texts.empty() || texts.back() != text) texts.push_back(text);
    }
    return texts;
  }
  ScriptedBackend recorder;
  std::int64_t now = 0;
  std::vector<std::string> rows;
  Screen finalScreen;
};

// While a glimber run or another save holds the installation, command 9 says that it waits;
// keys typed meanwhile are dropped. When the wait runs out it changes nothing and says so; Esc
// gives the wait up. Either way the editor goes on. The wait comes before the question (the
// database is opened and the work file made under the lock) and again after the answer.
TEST_F(MessageCountProgress, ABusyInstallationIsWaitedForThenRefusedWithoutAChange) {
  const std::string notice = "Waiting for files: Esc gives up";
  struct Case {
    const char* name;
    bool busyAtQuestion;  // else the run takes the installation once the question is asked
    const char* typedDuringWait;
    bool givesUp;
  };
  const Case cases[] = {
      {"busy before the question, runs out", true, "xy", false},
      {"busy before the question, Esc", true, "x\x1b", true},
      {"busy after the answer, runs out", false, "xy", false},
      {"busy after the answer, Ctrl-C", false, "\x03", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("GLIMBER.DAT", kThree);
    std::filesystem::remove(dir / "TEMP.DAT");
    ScriptedBackend backend;
    Console recordingConsole(backend);
    EditorState state = commandState(recordingConsole);
    state.installationLockWait = std::chrono::milliseconds(50);
    std::optional<InstallationLock> generatorRun;
    bool noticeShown = false;
    backend.onPresent = [&](const Screen& screen) {
      if (bytesAt(screen, 21, 25, 31) == notice) noticeShown = true;
      // The run starts while the question waits.
      if (!c.busyAtQuestion && !generatorRun &&
          bytesAt(screen, 21, 30, 19) == "Random Sort (y/N)? ") {
        generatorRun.emplace(state.installDir, std::chrono::milliseconds(0));
      }
    };
    if (c.busyAtQuestion) generatorRun.emplace(state.installDir, std::chrono::milliseconds(0));
    if (!c.busyAtQuestion) backend.pressKeys("n");
    backend.pressKeys(c.typedDuringWait);
    if (!c.givesUp) backend.pressKeyAt(1000, " ");  // later, for the refusal
    EXPECT_EQ(messageCountCommand(state), Next::MainScreen);
    EXPECT_TRUE(noticeShown);
    if (c.givesUp) {
      EXPECT_TRUE(backend.tones().empty());
    } else {
      EXPECT_EQ(bytesAt(recordingConsole.screen(), 21, 25, 29), "Files in use: not renumbered!");
      EXPECT_EQ(backend.tones().size(), 1u);
    }
    EXPECT_EQ(readFile("GLIMBER.DAT"), kThree);
    EXPECT_FALSE(state.settingChanged[kMessageCountSetting]);
  }
}

// Before the question the database has been opened and the work file created empty; while the
// question waits, the installation is free for a glimber run.
TEST_F(MessageCountProgress, TheWorkFileIsMadeBeforeTheQuestionAndTheLockIsFreeAtIt) {
  writeFile("GLIMBER.DAT", kThree);
  Console recordingConsole(recorder);
  EditorState state = commandState(recordingConsole);
  int lockFreeAtQuestion = 0;
  recorder.onPresent = [&](const Screen& screen) {
    if (bytesAt(screen, 21, 30, 19) != "Random Sort (y/N)? ") return;
    EXPECT_EQ(readFile("TEMP.DAT"), "");
    InstallationLock generatorRun(state.installDir, std::chrono::milliseconds(0));
    ++lockFreeAtQuestion;
  };
  EXPECT_THROW(messageCountCommand(state), ScriptExhausted);
  EXPECT_GT(lockFreeAtQuestion, 0);
  EXPECT_EQ(readFile("GLIMBER.DAT"), kThree);
  EXPECT_EQ(readFile("TEMP.DAT"), "");
}

// A killed `glimber --add` left its new GLIMBER.CFG beside the old one, the new database renamed.
// Command 9 finishes that pair as soon as it holds the installation, before it counts.
TEST_F(MessageCountProgress, APairThatAKilledAddLeftIsFinishedFirst) {
  ConfigRecord added = test::sampleRecord();
  added.messageCount = 3;
  added.nextMessage = 3;
  writeFile(".GLIMBER.CFG.new", test::fixtureConfigText(added));
  writeFile("GLIMBER.DAT", kThreeRenumbered);
  EXPECT_EQ(readConfig(installDir() + "GLIMBER.CFG").messageCount, 7);
  runCommand("n");
  EXPECT_EQ(readFile("GLIMBER.CFG"), test::fixtureConfigText(added));
  EXPECT_FALSE(exists(".GLIMBER.CFG.new"));
  EXPECT_EQ(readFile("GLIMBER.DAT"), kThreeRenumbered);
}

// A database that another program replaced while the question waited (a message added from the
// shell) is the one counted: the message added is kept, in both orders.
TEST_F(MessageCountProgress, TheDatabaseReplacedDuringTheQuestionIsTheOneCounted) {
  const std::string four = kThree + "@@004\r\nadded meanwhile\r\n";
  for (const char* answer : {"n", "y"}) {
    SCOPED_TRACE(answer);
    writeFile("GLIMBER.DAT", kThree);
    ScriptedBackend backend;
    Console recordingConsole(backend);
    EditorState state = commandState(recordingConsole);
    state.randomSeed = 1;
    bool replaced = false;
    backend.onPresent = [&](const Screen& screen) {
      if (replaced || bytesAt(screen, 21, 30, 19) != "Random Sort (y/N)? ") return;
      writeFile("NEW.DAT", four);
      std::filesystem::rename(dir / "NEW.DAT", dir / "GLIMBER.DAT");
      replaced = true;
    };
    backend.pressKeys(answer);
    EXPECT_EQ(messageCountCommand(state), Next::MainScreen);
    EXPECT_TRUE(replaced);
    EXPECT_EQ(state.record.messageCount, 4);
    EXPECT_NE(readFile("GLIMBER.DAT").find("\r\nadded meanwhile\r\n"), std::string::npos);
    EXPECT_FALSE(exists("TEMP.DAT"));
  }
}

TEST_F(MessageCountProgress, PlainOrderShowsEachLabel) {
  writeFile("GLIMBER.DAT", kThree);
  runCommand("n");
  EXPECT_EQ(bytesAt(finalScreen, 20, 30, 21), "\xDA" + std::string(19, '\xC4') + "\xBF");
  EXPECT_EQ(bytesAt(finalScreen, 21, 30, 21), "\xB3   GLIMBER # 003   \xB3") << dump(finalScreen);
  std::vector<std::string> labels = shown(44, 3);
  std::vector<std::string> numbered;
  for (const std::string& l : labels) {
    if (l[0] >= '0' && l[0] <= '9') numbered.push_back(l);
  }
  EXPECT_EQ(numbered, (std::vector<std::string>{"001", "002", "003"}));
  // The question's frame (columns 26 to 54) is gone.
  EXPECT_EQ(bytesAt(finalScreen, 21, 26, 4), "    ");
}

TEST_F(MessageCountProgress, RandomOrderShowsEachPair) {
  writeFile("GLIMBER.DAT", kThree);
  runCommand("y");
  EXPECT_EQ(bytesAt(finalScreen, 20, 23, 35), "\xDA" + std::string(33, '\xC4') + "\xBF");
  EXPECT_EQ(bytesAt(finalScreen, 21, 23, 24), "\xB3   Random Read/Write: #");
  std::vector<std::int16_t> order = drawRandomOrder(3, 1);
  std::vector<std::string> pairs;
  for (const std::string& p : shown(47, 7)) {
    if (p[3] == '|') pairs.push_back(p);
  }
  std::vector<std::string> expected;
  for (int i = 1; i <= 3; ++i) {
    expected.push_back(formatMessageNumber(order[i]) + "|" + formatMessageNumber(i));
  }
  EXPECT_EQ(pairs, expected);
}

}  // namespace
}  // namespace glim
