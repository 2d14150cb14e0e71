#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "base/run_time_error.h"
#include "tests/generator/glimber_fixture.h"
#include "tests/support/failing_file_ops.h"

namespace glim {
namespace {

using test::GlimberFixture;

// Renames as the host does, but the n-th one (counting from 1) runs `fault` first.
test::FailingFileOps faultyRename(int n, std::function<void()> fault) {
  return test::FailingFileOps(test::FailingFileOps::kRename, n,
                              [fault](const std::filesystem::path&) { fault(); });
}

class GlimberErrors : public GlimberFixture {
 protected:
  void SetUp() override {
    install(test::residentRecord(), test::threeLineMessages(3));
    dir.write("BLT.ANS", "old colour\r\n");
    dir.write("BLT.TXT", "old mono\r\n");
  }
  // The run fails with status 1, one line on stderr holding `says`, and no file changed.
  void expectRefused(const std::vector<std::string>& args, const std::string& says,
                     FileOps& files = hostFileOps()) {
    auto before = snapshot();
    auto result = glimber(args, files);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(test::oneLine(result.err)) << result.err;
    EXPECT_NE(result.err.find(says), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(snapshot(), before);
  }
};

TEST_F(GlimberErrors, RefusedSetupsChangeNothing) {
  struct Case {
    const char* name;
    std::function<void(ConfigRecord&, const std::string& dir)> change;
    std::vector<std::string> args;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"missing destination",
       [](ConfigRecord& r, const std::string& d) { r.destinationPath = d + "/gone/"; },
       {},
       "is not an existing directory"},
      {"destination below a regular file",
       [](ConfigRecord& r, const std::string& d) { r.destinationPath = d + "/GLIMBER.DAT/gen/"; },
       {},
       "destination"},
      {"database shorter than messageCount",
       [](ConfigRecord& r, const std::string&) { r.messageCount = 5; },
       {},
       "holds 3 messages, GLIMBER.CFG counts 5: count the messages with command 9 of glimcfg"},
      {"database of one message",
       [](ConfigRecord& r, const std::string& d) {
         r.messageCount = 2;
         std::ofstream(std::filesystem::path(d) / "ONE.DAT", std::ios::binary)
             << "@@001\r\nonly\r\n";
         r.databaseFile = "ONE.DAT";
       },
       {},
       "ONE.DAT holds 1 message, GLIMBER.CFG counts 2"},
      {"no messages counted",
       [](ConfigRecord& r, const std::string&) { r.messageCount = 0; },
       {},
       "count the messages with command 9 of glimcfg"},
      {"missing database",
       [](ConfigRecord& r, const std::string&) { r.databaseFile = "NOWHERE.DAT"; },
       {},
       "not found (error 53)"},
      {"message number past the count",
       [](ConfigRecord& r, const std::string&) { r.messageCount = 2; },
       {"--message", "3"},
       "there is no message 3"},
      {"blank lines past 6",
       [](ConfigRecord& r, const std::string&) { r.leadingBlankLines = 32767; },
       {},
       "the leading blank lines 32767 are outside 0-6: set them with command 7 of glimcfg"},
      {"trailing blank lines below 0, at --show too",
       [](ConfigRecord& r, const std::string&) { r.trailingBlankLines = -1; },
       {"--show"},
       "the trailing blank lines -1 are outside 0-6: set them with command 7 of glimcfg"},
      {"a drive without its mapping",
       [](ConfigRecord& r, const std::string&) { r.destinationPath = "Q:\\GEN\\"; },
       {},
       "the destination Q:\\GEN\\ cannot be found: drive Q: has no GLM_DRIVE_Q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigRecord r = test::residentRecord();
    c.change(r, dir.text());
    dir.write("GLIMBER.CFG", test::fixtureConfigText(r));
    expectRefused(c.args, c.says);
  }
}

TEST_F(GlimberErrors, ConfigurationFileProblems) {
  dir.write("GLIMBER.CFG",
            "BLT.ANS\r\nBLT.TXT\r\n\r\nToday\r\n11363737\r\n 1 \r\n 1 \r\n 0 \r\n 3 \r\n 1 \r\n");
  expectRefused({}, "is a version-4 file: run conv45 first");
  dir.write("GLIMBER.CFG", "BLT.ANS\r\nBLT.TXT\r\n\r\nGLIMBER.DAT\r\n");
  expectRefused({}, "is damaged: ends too early (error 62)");
  std::filesystem::remove(dir.path() / "GLIMBER.CFG");
  expectRefused({}, "not found (error 53); check GLM");
}

TEST_F(GlimberErrors, ReadOnlyBulletinIsRefusedEvenForRootAndTheOtherIsPutBack) {
  ::chmod((dir.path() / "BLT.TXT").c_str(), 0444);
  expectRefused(
      {}, "cannot write " + (dir.path() / "BLT.TXT").string() + ": permission denied (error 70)");
}

// A name that holds a C1 control in its UTF-8 form (here CSI) reaches the report as "?".
TEST_F(GlimberErrors, AReportSendsNoControlToTheTerminal) {
  ConfigRecord r = test::residentRecord();
  r.destinationPath = dir.text() +
                      "/gone\xC2\x9B"
                      "31m\x1b]0;x\x07/";
  install(r, test::threeLineMessages(3));
  auto result = glimber({});
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(test::oneLine(result.err)) << result.err;
  EXPECT_NE(result.err.find("gone?31m?]0;x? is not an existing directory"), std::string::npos)
      << result.err;
}

TEST_F(GlimberErrors, AFailedWriteAtAnyStepPutsTheOldFilesBack) {
  // Renames 1 and 2 put the bulletins in place, rename 3 saves GLIMBER.CFG.
  for (int step = 1; step <= 3; ++step) {
    SCOPED_TRACE(step);
    test::FailingFileOps files = faultyRename(step, [] { throw RunTimeError(kDiskFull); });
    expectRefused({}, "disk full (error 61)", files);
  }
  // Without an old bulletin, a failed save leaves none behind.
  std::filesystem::remove(dir.path() / "BLT.ANS");
  std::filesystem::remove(dir.path() / "BLT.TXT");
  test::FailingFileOps files = faultyRename(3, [] { throw RunTimeError(kDiskFull); });
  expectRefused({}, "cannot write", files);
}

TEST_F(GlimberErrors, AFullDiskAtAnyWriteChangesNothing) {
  // Syncs 1 to 3 flush the colour file, the mono file and GLIMBER.CFG; the disk is full from
  // the k-th on, so restoring an old bulletin would fail as well.
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    int syncs = 0;
    test::FailingFileOps files(test::FailingFileOps::kSyncFile, 0,
                               [k, &syncs](const std::filesystem::path&) {
                                 if (++syncs >= k) throw RunTimeError(kDiskFull);
                               });
    expectRefused({}, "disk full (error 61)", files);
  }
}

TEST_F(GlimberErrors, AFailedRunLeavesABulletinLinkAndTheFileItNames) {
  std::filesystem::remove(dir.path() / "BLT.ANS");
  std::filesystem::create_symlink("real.ans", dir.path() / "BLT.ANS");
  // The save of GLIMBER.CFG fails after both bulletins are in place.
  test::FailingFileOps files = faultyRename(3, [] { throw RunTimeError(kDiskFull); });
  EXPECT_EQ(glimber({}, files).status, 1);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "BLT.ANS"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "real.ans"));
  EXPECT_EQ(read("BLT.TXT"), "old mono\r\n");
}

TEST_F(GlimberErrors, AKilledRunLeavesCompleteFilesAndTheNextRunWritesTheSameMessage) {
  const std::string cfg = read("GLIMBER.CFG");
  for (int step = 1; step <= 3; ++step) {
    SCOPED_TRACE(step);
    dir.write("BLT.ANS", "old colour\r\n");
    dir.write("BLT.TXT", "old mono\r\n");
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      test::FailingFileOps files = faultyRename(step, [] { ::raise(SIGKILL); });
      glimber({}, files);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(read("GLIMBER.CFG"), cfg);
    const std::string colourAfterKill = read("BLT.ANS");
    const std::string monoAfterKill = read("BLT.TXT");

    auto rerun = glimber({});
    ASSERT_EQ(rerun.status, 0) << rerun.err;
    EXPECT_NE(rerun.out.find("GLIMBER #001 written"), std::string::npos);
    EXPECT_TRUE(colourAfterKill == "old colour\r\n" || colourAfterKill == read("BLT.ANS"));
    EXPECT_TRUE(monoAfterKill == "old mono\r\n" || monoAfterKill == read("BLT.TXT"));
    EXPECT_EQ(step > 1, colourAfterKill == read("BLT.ANS"));
    // The next run took over whatever new files the kill left.
    for (const char* left : {".BLT.ANS.new", ".BLT.TXT.new", ".GLIMBER.CFG.new"}) {
      EXPECT_FALSE(std::filesystem::exists(dir.path() / left)) << left;
    }
    dir.write("GLIMBER.CFG", cfg);
  }
}

}  // namespace
}  // namespace glim
