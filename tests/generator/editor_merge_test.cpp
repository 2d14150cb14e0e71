#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "base/environment.h"
#include "generator/glimber.h"
#include "tests/support/editor_fixture.h"

namespace glim {
namespace {

// glimcfg open overnight while glimber runs: the save keeps what the run wrote and adds what the
// operator changed.
class SaveAfterGeneratorRun : public test::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    record = test::sampleRecord();
    record.destinationPath = "";
    writeConfigFile(record);
    writeFile("GLIMBER.DAT", "@@001\r\none\r\n@@002\r\ntwo\r\n@@003\r\nthree\r\n");
  }
  // Runs glimber when the editor hands out its n-th key.
  void generatorRunAtKey(int n) {
    backend.onKey = [this, n](int count) {
      if (count == n) generatorStatus = runGlimber();
    };
  }
  // One nightly run; its exit status.
  int runGlimber() {
    std::ostringstream out, err;
    GlimberIo io{out, err, hostFileOps(), 1};
    io.environment = readEnvironment();
    const int status = glim::runGlimber({}, io);
    EXPECT_EQ(err.str(), "");
    return status;
  }
  // `runs` nightly runs when the editor hands out its n-th key, then `after` (the operator's
  // other programs).
  void runsAtKey(
      int n, int runs, std::function<void()> after = [] {}) {
    backend.onKey = [this, n, runs, after](int count) {
      if (count != n) return;
      for (int i = 0; i < runs; ++i) EXPECT_EQ(runGlimber(), 0);
      after();
    };
  }
  // A database of n messages.
  static std::string database(int n) {
    std::string text;
    for (int k = 1; k <= n; ++k) {
      text += "@@00" + std::to_string(k) + "\r\nmessage " + std::to_string(k) + "\r\n";
    }
    return text;
  }
  ConfigRecord saved() const { return readConfig(installDir() + "GLIMBER.CFG"); }

  ConfigRecord record;
  int generatorStatus = -1;
};

TEST_F(SaveAfterGeneratorRun, KeepsTheNextMessageTheRunWrote) {
  press("1news.ans\r");  // keys 1 to 10
  generatorRunAtKey(11);
  press("X\r");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(generatorStatus, 0);
  ConfigRecord expected = record;
  expected.colorOutputFile = "NEWS.ANS";
  expected.nextMessage = 2;  // the run wrote message 1
  EXPECT_EQ(saved(), expected);
}

TEST_F(SaveAfterGeneratorRun, TheOperatorsOwnNextMessageWins) {
  press("03\r");  // next message 3; keys 1 to 3
  generatorRunAtKey(4);
  press("X\r");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(generatorStatus, 0);
  ConfigRecord expected = record;
  expected.nextMessage = 3;
  EXPECT_EQ(saved(), expected);
}

TEST_F(SaveAfterGeneratorRun, AFileThatNoLongerReadsGetsTheRecordAsItStands) {
  press("1news.ans\r");
  backend.onKey = [this](int count) {
    if (count == 11) writeFile("GLIMBER.CFG", "damaged\r\n");
  };
  press("X\r");
  EXPECT_EQ(run(), 0);
  ConfigRecord expected = record;
  expected.colorOutputFile = "NEWS.ANS";
  EXPECT_EQ(saved(), expected);
}

// Open overnight at message 1 while three runs take messages 1 to 3: a look then starts from 4
// and leaves at 5, and the save keeps the runs.
TEST_F(SaveAfterGeneratorRun, ALookStartsWhereTheRunsLeftTheFile) {
  record.messageCount = 8;
  writeConfigFile(record);
  writeFile("GLIMBER.DAT", database(8));
  runsAtKey(1, 3);
  press("PQXy");
  EXPECT_EQ(run(), 0);
  ConfigRecord expected = record;
  expected.nextMessage = 5;
  EXPECT_EQ(saved(), expected);
}

// Count 8, next 1; five runs (the file says next 6), then the database is cut to 3 messages and
// counted again: the file gets the count and the next message of that count.
TEST_F(SaveAfterGeneratorRun, ACountAfterRunsIsSavedWithItsOwnNextMessage) {
  record.messageCount = 8;
  writeConfigFile(record);
  writeFile("GLIMBER.DAT", database(8));
  runsAtKey(1, 5, [this] {
    ASSERT_EQ(saved().nextMessage, 6);
    writeFile("GLIMBER.DAT", database(3));
  });
  press("9nXy");
  EXPECT_EQ(run(), 0);
  ConfigRecord expected = record;
  expected.messageCount = 3;
  expected.nextMessage = 1;
  EXPECT_EQ(saved(), expected);
}

// After the shuffle, and after a new database, a run before X does not bring its next message
// into the operator's group.
TEST_F(SaveAfterGeneratorRun, ARunAfterAShuffleOrANewDatabaseLeavesTheOperatorsGroup) {
  struct Case {
    const char* name;
    std::string keys;  // the command; X is the key after them
    std::string databaseFile;
  };
  const Case cases[] = {
      {"9, y: shuffled, next 1", "9y", "GLIMBER.DAT"},
      {"4: a new database, next 1", "4\x19other.dat\r", "OTHER.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    backend = ScriptedBackend();
    record.messageCount = 8;
    writeConfigFile(record);
    writeFile("GLIMBER.DAT", database(8));
    runsAtKey(static_cast<int>(c.keys.size()) + 1, 1,
              [this] { ASSERT_EQ(saved().nextMessage, 2); });
    press(c.keys + "Xy");
    EXPECT_EQ(run(), 0);
    ConfigRecord expected = record;
    expected.databaseFile = c.databaseFile;
    expected.nextMessage = 1;
    EXPECT_EQ(saved(), expected);
  }
}

// A version-4 file with one empty line more reads as version 5 one line off; the save writes
// the operator's record over it rather than mixing in its shifted fields.
TEST_F(SaveAfterGeneratorRun, AVersion4FileGetsTheOperatorsWholeRecord) {
  press("1news.ans\r");
  backend.onKey = [this](int count) {
    if (count != 11) return;
    writeFile("GLIMBER.CFG",
              "OLD.ANS\r\nOLD.ASC\r\n\r\nOld preface\r\n11363737\r\n 2 \r\n 1 \r\n 0 \r\n 3 "
              "\r\n 1 \r\n\r\n");
    const ConfigRecord shifted = saved();
    ASSERT_EQ(shifted.databaseFile, "Old preface");
    ASSERT_EQ(shifted.displayOptions, " 2 ");
  };
  press("Xy");
  EXPECT_EQ(run(), 0);
  ConfigRecord expected = record;
  expected.colorOutputFile = "NEWS.ANS";
  EXPECT_EQ(saved(), expected);
}

}  // namespace
}  // namespace glim
