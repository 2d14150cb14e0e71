// An --import killed at each step of its transaction: each file is complete, old or new, and the
// next program that locks the installation (tonight's run) makes the database and messageCount
// agree again.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "base/environment.h"
#include "messages/message_store.h"
#include "store/store_commands.h"
#include "tests/generator/glimber_fixture.h"
#include "tests/support/failing_file_ops.h"

namespace glim::test {
namespace {

using Ops = FailingFileOps;

struct KillPoint {
  const char* name;
  unsigned ops;
  int nth;
  bool databaseReplaced;  // whether the kill comes after the database's rename
  bool configReplaced = false;
};

class StoreKill : public GlimberFixture, public ::testing::WithParamInterface<KillPoint> {};

// Runs the import in a child that dies (as by SIGKILL: no unwinding, no clean-up) just before
// the chosen step.
void importKilledAt(const KillPoint& point, const std::string& file) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Ops dying(point.ops, point.nth, [](const std::filesystem::path&) { ::_exit(9); });
    std::ostringstream out, err;
    GlimberIo io{out, err, dying, 7, nullptr};
    io.environment = readEnvironment();
    runImport({file}, false, InputEncoding::Guess, io);
    ::_exit(0);  // the step never came
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 9) << "no kill at " << point.name;
}

TEST_P(StoreKill, EachFileIsCompleteAndTheNextLockedRunMakesThePairAgree) {
  const KillPoint& point = GetParam();
  ConfigRecord r = residentRecord();
  r.messageCount = 3;
  r.nextMessage = 2;
  install(r, threeLineMessages(3));
  const std::string oldConfig = read("GLIMBER.CFG");
  const std::string oldDatabase = read("GLIMBER.DAT");
  const std::filesystem::path text = dir.write("two", "four\n%\nfive\n");
  const std::string newDatabase = oldDatabase + "@@004\r\nfour\r\n@@005\r\nfive\r\n";

  importKilledAt(point, text.string());
  const std::string database = read("GLIMBER.DAT");
  EXPECT_EQ(database, point.databaseReplaced ? newDatabase : oldDatabase);
  if (!point.configReplaced) {
    EXPECT_EQ(read("GLIMBER.CFG"), oldConfig);
  }

  // Tonight's run takes the lock and settles what the kill left.
  const GlimberResult run = glimber({});
  ASSERT_EQ(run.status, 0) << run.err;
  const ConfigRecord now = readBack();
  EXPECT_EQ(now.messageCount, surveyDatabase(dir.path() / "GLIMBER.DAT").count);
  EXPECT_EQ(now.messageCount, point.databaseReplaced ? 5 : 3);
  EXPECT_EQ(now.nextMessage, 3);  // the run wrote message 2 and moved on
  // A database replaced has its undo kept by its documented names.
  EXPECT_EQ(
      dir.names(),
      point.databaseReplaced
          ? (std::vector<std::string>{"BLT.ANS", "BLT.TXT", "GLIMBER.CFG", "GLIMBER.DAT",
                                      "GLIMBER.UND", "UNDO1.DAT", "two"})
          : (std::vector<std::string>{"BLT.ANS", "BLT.TXT", "GLIMBER.CFG", "GLIMBER.DAT", "two"}));

  // Settled, --undo puts back the state before the import, or has nothing to undo.
  const GlimberResult undo = glimber({"--undo"});
  if (point.databaseReplaced) {
    ASSERT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(read("GLIMBER.DAT"), oldDatabase);
    EXPECT_EQ(readBack().messageCount, 3);
    EXPECT_EQ(readBack().nextMessage, 2);
  } else {
    EXPECT_EQ(undo.status, 1);
    EXPECT_EQ(undo.err, "glimber: there is nothing to undo: no change was kept\n");
    EXPECT_EQ(read("GLIMBER.DAT"), oldDatabase);
  }
}

INSTANTIATE_TEST_SUITE_P(
    AtEachStep, StoreKill,
    // The transaction's steps: both files flushed, both old files linked to their backups, both
    // renamed, the directory flushed. Right after the database's rename comes GLIMBER.CFG's.
    ::testing::Values(KillPoint{"DatabaseWritten", Ops::kSyncFile, 1, false},
                      KillPoint{"ConfigWritten", Ops::kSyncFile, 2, false},
                      KillPoint{"BackupLinked", Ops::kLink, 1, false},
                      KillPoint{"DatabaseLinked", Ops::kLink, 2, false},
                      KillPoint{"ConfigLinked", Ops::kLink, 3, false},
                      KillPoint{"DatabaseRename", Ops::kRename, 1, false},
                      KillPoint{"DatabaseRenamed", Ops::kRename, 2, true},
                      KillPoint{"ConfigRename", Ops::kRename, 2, true},
                      KillPoint{"UndoRecordRename", Ops::kRename, 3, true, true},
                      KillPoint{"ConfigRenamed", Ops::kSyncDirectory, 1, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace glim::test
