// Saves of GLIMBER.CFG that cannot complete leave the old file as it was and no stray file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "base/host_errors.h"
#include "base/run_time_error.h"
#include "config/config_record.h"
#include "tests/support/failing_file_ops.h"
#include "tests/support/temp_install.h"

namespace glim {
namespace {

using test::TempDir;

const std::string kOldBytes =
    "OLD.BBS\r\nOLD.MON\r\n\r\nGLIMBER.DAT\r\nOld\r\n1136373740\r\n 1 \r\n 1 \r\n 0 \r\n 3 \r\n 1 "
    "\r\n";

ConfigRecord newRecord() {
  return {
      "NEW.BBS", "NEW.MON", "C:\\OUT\\", "GLIMBER.DAT", std::string(500, 'x'), "1136373740", 2, 1,
      0,         125,       17};
}

int saveCode(const std::string& path, FileOps& ops = hostFileOps()) {
  try {
    writeConfig(path, newRecord(), ops);
  } catch (const RunTimeError& e) {
    return e.code();
  }
  return 0;
}

mode_t modeOf(const std::filesystem::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

struct SaveFixture : ::testing::Test {
  TempDir dir;
  std::filesystem::path file = dir.write("GLIMBER.CFG", kOldBytes);
  std::string path = dir.text() + "/GLIMBER.CFG";
  void expectUntouched() {
    EXPECT_EQ(dir.read("GLIMBER.CFG"), kOldBytes);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"GLIMBER.CFG"});
  }
};

TEST_F(SaveFixture, ReplacesTheFileKeepingItsPermissionBits) {
  ::chmod(file.c_str(), 0640);
  EXPECT_EQ(saveCode(path), 0);
  EXPECT_EQ(dir.read("GLIMBER.CFG"), configFileText(newRecord()));
  EXPECT_EQ(modeOf(file), 0640u);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"GLIMBER.CFG"});
}

TEST_F(SaveFixture, AReadOnlyFileIsRefusedEvenForRoot) {
  ::chmod(file.c_str(), 0444);
  EXPECT_EQ(saveCode(path), 70);
  expectUntouched();
  EXPECT_EQ(modeOf(file), 0444u);
}

TEST_F(SaveFixture, AFullDiskIsReportedAndTheOldFileStays) {
  // The file-size limit makes the write of the new file fail with EFBIG, as a full disk would;
  // it is set in a child so that the test runner itself is not limited.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {
      64, 64
    };
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::_exit(saveCode(path));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 61);
  expectUntouched();
}

// Makes one step of the replacement fail with a host error.
test::FailingFileOps failingWith(test::FailingFileOps::Op step, int err) {
  return test::FailingFileOps(
      step, 0, [err](const std::filesystem::path& path) { raiseHostError(err, path); });
}

TEST_F(SaveFixture, AFailedStepLeavesTheOldFileAndNoTemporaryFile) {
  struct Case {
    test::FailingFileOps::Op step;
    int err;
    int code;
  };
  for (const Case& c : {Case{test::FailingFileOps::kRename, EXDEV, 75},
                        Case{test::FailingFileOps::kRename, EACCES, 70},
                        Case{test::FailingFileOps::kSyncFile, EIO, 75},
                        Case{test::FailingFileOps::kSyncFile, ENOSPC, 61}}) {
    test::FailingFileOps ops = failingWith(c.step, c.err);
    EXPECT_EQ(saveCode(path, ops), c.code);
    expectUntouched();
  }
}

TEST_F(SaveFixture, ThroughASymbolicLinkTheFileItPointsToIsReplaced) {
  std::filesystem::create_directory(dir.path() / "real");
  std::filesystem::rename(file, dir.path() / "real" / "GLIMBER.CFG");
  std::filesystem::create_symlink("real/GLIMBER.CFG", file);
  EXPECT_EQ(saveCode(path), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(file));
  EXPECT_EQ(dir.read("real/GLIMBER.CFG"), configFileText(newRecord()));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"GLIMBER.CFG", "real"}));
}

// A save killed after writing its new file, in a child process.
void killASave(const std::string& path) {
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    test::FailingFileOps ops(test::FailingFileOps::kSyncFile, 0,
                             [](const std::filesystem::path&) { ::raise(SIGKILL); });
    saveCode(path, ops);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
}

TEST_F(SaveFixture, KilledSavesLeaveOneFileUnderAFixedNameThatTheNextSaveTakes) {
  const std::vector<std::string> oldAndOne{".GLIMBER.CFG.new", "GLIMBER.CFG"};
  killASave(path);
  EXPECT_EQ(dir.read("GLIMBER.CFG"), kOldBytes);
  EXPECT_EQ(dir.names(), oldAndOne);
  EXPECT_EQ(dir.read(".GLIMBER.CFG.new"), configFileText(newRecord()));
  killASave(path);
  EXPECT_EQ(dir.names(), oldAndOne);

  EXPECT_EQ(saveCode(path), 0);
  EXPECT_EQ(dir.read("GLIMBER.CFG"), configFileText(newRecord()));
  EXPECT_EQ(dir.names(), std::vector<std::string>{"GLIMBER.CFG"});
}

// A link planted under the fixed name is removed, not written through.
TEST_F(SaveFixture, ALinkUnderTheFixedNameIsNotFollowed) {
  std::filesystem::path elsewhere = dir.write("ELSEWHERE", "keep");
  std::filesystem::create_symlink(elsewhere, dir.path() / ".GLIMBER.CFG.new");
  EXPECT_EQ(saveCode(path), 0);
  EXPECT_EQ(dir.read("GLIMBER.CFG"), configFileText(newRecord()));
  EXPECT_EQ(dir.read("ELSEWHERE"), "keep");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"ELSEWHERE", "GLIMBER.CFG"}));
}

// When the fixed name cannot be taken, a unique one serves and is gone afterwards.
TEST_F(SaveFixture, AFixedNameThatCannotBeTakenGivesWayToAUniqueOne) {
  std::filesystem::create_directory(dir.path() / ".GLIMBER.CFG.new");
  EXPECT_EQ(saveCode(path), 0);
  EXPECT_EQ(dir.read("GLIMBER.CFG"), configFileText(newRecord()));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{".GLIMBER.CFG.new", "GLIMBER.CFG"}));
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / ".GLIMBER.CFG.new"));
  test::FailingFileOps refused = failingWith(test::FailingFileOps::kRename, EACCES);
  EXPECT_EQ(saveCode(path, refused), 70);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{".GLIMBER.CFG.new", "GLIMBER.CFG"}));
}

TEST(ConfigSave, CreatesAMissingFile) {
  TempDir dir;
  writeConfig(dir.text() + "/GLIMBER.CFG", newRecord());
  EXPECT_EQ(dir.read("GLIMBER.CFG"), configFileText(newRecord()));
  EXPECT_EQ(dir.names(), std::vector<std::string>{"GLIMBER.CFG"});
}

}  // namespace
}  // namespace glim
