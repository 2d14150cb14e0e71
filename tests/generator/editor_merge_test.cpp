#include <gtest/gtest.h>

#include <sstream>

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
      if (count != n) return;
      std::ostringstream out, err;
      GlimberIo io{out, err, hostFileOps(), 1};
      generatorStatus = runGlimber({}, io);
    };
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

}  // namespace
}  // namespace glim
