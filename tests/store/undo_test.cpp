// glimber --undo: the state before the last change (the database, messageCount and nextMessage)
// put back, the undo of the undo, the refusals, a change that fails leaving the undo state as
// it was, the copy where links are refused, command 9's undo; and --dry-run beside each real
// change: the same status and standard error, a report that begins "would ", nothing changed.
#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>

#include "base/run_time_error.h"
#include "messages/message_database.h"
#include "messages/special_names.h"
#include "tests/generator/glimber_fixture.h"
#include "tests/support/failing_file_ops.h"

namespace glim::test {
namespace {

using Ops = FailingFileOps;

class Undo : public GlimberFixture {
 protected:
  void SetUp() override {
    ConfigRecord r = residentRecord();
    r.messageCount = 4;
    r.nextMessage = 3;
    install(r, threeLineMessages(4));
    dir.write("one", "the only one\n");
    dir.write("two", "two\n%\nmore\n");
  }
  std::string path(const std::string& name) const { return (dir.path() / name).string(); }
  std::string database() const { return read("GLIMBER.DAT"); }
  std::pair<int, int> pair() const {
    const ConfigRecord r = readBack();
    return {r.messageCount, r.nextMessage};
  }
  // One step of a change through FileOps: its kind and which of that kind.
  struct Step {
    Ops::Op op;
    int nth;
  };
  // `args` run with each of `steps` failing in turn on a full disk: status 1, one line on standard
  // error (that holds `says`, when given), and every file as it was.
  void expectEachFailedStepChangesNothing(const std::vector<std::string>& args,
                                          const std::vector<Step>& steps,
                                          const char* says = nullptr) {
    for (const Step& step : steps) {
      SCOPED_TRACE(std::to_string(step.op) + " #" + std::to_string(step.nth));
      Ops files(step.op, step.nth,
                [](const std::filesystem::path&) { throw RunTimeError(kDiskFull, {}, ENOSPC); });
      const auto before = snapshot();
      const GlimberResult result = glimber(args, files);
      EXPECT_EQ(result.status, 1) << result.out;
      EXPECT_TRUE(oneLine(result.err)) << result.err;
      if (says != nullptr) {
        EXPECT_NE(result.err.find(says), std::string::npos) << result.err;
      }
      EXPECT_EQ(snapshot(), before);
    }
  }
};

TEST_F(Undo, PutsBackTheStateBeforeTheLastChangeWhateverRunsCameBetweenAndUndoesItself) {
  const std::string before = database();
  const GlimberResult replaced = glimber({"--import", "--replace", path("one")});
  ASSERT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_EQ(replaced.out, "replaced 4 messages with 1 (glimber --undo puts them back)\n");
  const std::string after = database();
  ASSERT_EQ(glimber({}).status, 0);  // a night: nextMessage steps, which is no change to undo
  ASSERT_EQ(glimber({}).status, 0);

  const GlimberResult undo = glimber({"--undo"});
  ASSERT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(
      undo.out,
      "put back 4 messages in place of 1, the next #003 (glimber --undo again undoes this)\n");
  EXPECT_EQ(database(), before);
  EXPECT_EQ(pair(), std::make_pair(4, 3));

  ASSERT_EQ(glimber({"--undo"}).status, 0);
  EXPECT_EQ(database(), after);
  EXPECT_EQ(pair(), std::make_pair(1, 1));  // as the undo found it
  EXPECT_EQ(dir.names(),
            (std::vector<std::string>{"BLT.ANS", "BLT.TXT", "GLIMBER.CFG", "GLIMBER.DAT",
                                      "GLIMBER.UND", kUndoBackupNames[0], "one", "two"}));
}

TEST_F(Undo, NothingToUndoSaysSoWithStatusOne) {
  const auto before = snapshot();
  const GlimberResult undo = glimber({"--undo"});
  EXPECT_EQ(undo.status, 1);
  EXPECT_EQ(undo.err, "glimber: there is nothing to undo: no change was kept\n");
  EXPECT_EQ(snapshot(), before);
}

TEST_F(Undo, IsRefusedWhenTheDatabaseIsNoLongerTheOneTheLastChangeWrote) {
  ASSERT_EQ(glimber({"--remove", "2"}).status, 0);
  struct Row {
    const char* name;
    std::function<void()> meanwhile;
    const char* says;
  };
  const Row rows[] = {
      {"edited by hand", [&] { dir.write("GLIMBER.DAT", database() + "@@004\r\nmine\r\n"); },
       "is no longer the one the last change wrote"},
      {"another database named by command 4",
       [&] {
         ConfigRecord r = readBack();
         r.databaseFile = "OTHER.DAT";
         dir.write("OTHER.DAT", database());
         dir.write("GLIMBER.CFG", fixtureConfigText(r));
       },
       "GLIMBER.CFG now names OTHER.DAT (command 4 of glimcfg)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    row.meanwhile();
    const auto before = snapshot();
    const GlimberResult undo = glimber({"--undo"});
    EXPECT_EQ(undo.status, 1);
    EXPECT_TRUE(oneLine(undo.err)) << undo.err;
    EXPECT_NE(undo.err.find(row.says), std::string::npos) << undo.err;
    EXPECT_EQ(snapshot(), before);
  }
}

TEST_F(Undo, AChangeThatFailsAtAnyStepLeavesTheUndoStateAsItWas) {
  const std::string original = database();
  ASSERT_EQ(glimber({"--import", path("two")}).status, 0);
  const std::string imported = database();
  const auto importedPair = pair();
  // The --remove that fails: its flushes (database, GLIMBER.CFG), the link of the old database to
  // its undo name and of the old files to the transaction's backups, the renames (database,
  // GLIMBER.CFG, undo record) and the flush of the directory after them.
  const std::vector<Step> steps = {{Ops::kSyncFile, 1},     {Ops::kSyncFile, 2}, {Ops::kLink, 1},
                                   {Ops::kLink, 2},         {Ops::kLink, 3},     {Ops::kLink, 4},
                                   {Ops::kRename, 1},       {Ops::kRename, 2},   {Ops::kRename, 3},
                                   {Ops::kSyncDirectory, 1}};
  expectEachFailedStepChangesNothing({"--remove", "1"}, steps);
  // The undo still puts back the state before the import.
  ASSERT_EQ(glimber({"--undo"}).status, 0);
  EXPECT_EQ(database(), original);
  EXPECT_EQ(pair(), std::make_pair(4, 3));
  ASSERT_EQ(glimber({"--undo"}).status, 0);
  EXPECT_EQ(database(), imported);
  EXPECT_EQ(pair(), importedPair);
}

TEST_F(Undo, AnUndoThatFailsAtAnyStepChangesNothing) {
  ASSERT_EQ(glimber({"--remove", "1"}).status, 0);
  // The kept database linked as the new one; the database linked to the other undo name; the
  // links of the database, GLIMBER.CFG and the record to the transaction's backups; the flush of
  // GLIMBER.CFG; the renames (database, GLIMBER.CFG, record) and the flush of the directory.
  const std::vector<Step> steps = {{Ops::kLink, 1},         {Ops::kLink, 2},   {Ops::kLink, 3},
                                   {Ops::kLink, 4},         {Ops::kLink, 5},   {Ops::kSyncFile, 1},
                                   {Ops::kRename, 1},       {Ops::kRename, 2}, {Ops::kRename, 3},
                                   {Ops::kSyncDirectory, 1}};
  expectEachFailedStepChangesNothing({"--undo"}, steps, "nothing was undone");
  ASSERT_EQ(glimber({"--undo"}).status, 0);
  EXPECT_EQ(database(), threeLineMessages(4));
}

TEST_F(Undo, APutBackThatFailsTooIsStatusFourAndNeverSaysNothingWasDone) {
  // After a change, the second rename (GLIMBER.CFG) fails, and so does the first put-back (the
  // database's).
  struct Row {
    std::vector<std::string> args;
    const char* nothingDone;
  };
  const Row rows[] = {{{"--remove", "1"}, "nothing was changed"},
                      {{"--undo"}, "nothing was undone"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args[0]);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      std::filesystem::remove_all(entry.path());
    SetUp();
    ASSERT_EQ(glimber({"--remove", "1"}).status, 0);
    int renames = 0;
    Ops files(Ops::kRename, 0, [&renames](const std::filesystem::path&) {
      ++renames;
      if (renames == 2 || renames == 3) throw RunTimeError(kDiskFull, {}, ENOSPC);
    });
    const GlimberResult result = glimber(row.args, files);
    EXPECT_EQ(result.status, 4) << result.err;
    EXPECT_TRUE(oneLine(result.err)) << result.err;
    EXPECT_NE(result.err.find("not all could be put back: " + path("GLIMBER.DAT") + " is new"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.err.find(row.nothingDone), std::string::npos) << result.err;
  }
}

TEST_F(Undo, ABackupLeftUnderTheTransactionsNameIsKeptByTheNextProgramThatLocks) {
  const std::string before = database();
  // No links (the undo name's and the transaction's backups' are refused): the transaction's copy
  // of the old database is to be kept, and its rename to the kept name fails. The change is made.
  int undoNames = 0;
  Ops files(Ops::kLink | Ops::kRename, 0, [&undoNames](const std::filesystem::path& to) {
    const std::string name = to.filename().string();
    if (name == kUndoBackupNames[0]) {
      // First the link of the undo name, then the rename of the copy to it.
      if (++undoNames == 1) throw RunTimeError(kPermissionDenied, to, EPERM);
      throw RunTimeError(kDiskFull, to, ENOSPC);
    }
    if (name.size() > 8 && name.substr(name.size() - 8) == ".old.tmp") {
      throw RunTimeError(kPermissionDenied, to, EPERM);
    }
  });
  ASSERT_EQ(glimber({"--remove", "1"}, files).status, 0);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / ".GLIMBER.DAT.old.tmp"));
  ASSERT_EQ(glimber({}).status, 0);  // tonight's run takes the lock and settles it
  EXPECT_FALSE(std::filesystem::exists(dir.path() / ".GLIMBER.DAT.old.tmp"));
  ASSERT_EQ(glimber({"--undo"}).status, 0);
  EXPECT_EQ(database(), before);
}

TEST_F(Undo, WhereLinksAreRefusedTheBackupIsACopyAndTheReportSaysSo) {
  const std::string before = database();
  Ops noLinks(Ops::kLink, 0, [](const std::filesystem::path& to) {
    throw RunTimeError(kPermissionDenied, to, EPERM);
  });
  const GlimberResult removed = glimber({"--remove", "4"}, noLinks);
  ASSERT_EQ(removed.status, 0) << removed.err;
  EXPECT_EQ(removed.out,
            "removed message 004: 3 left; the next is #003 (the undo backup is a copy: this file "
            "system refuses hard links)\n");
  EXPECT_EQ(read(kUndoBackupNames[0]), before);
  const GlimberResult undo = glimber({"--undo"}, noLinks);
  ASSERT_EQ(undo.status, 0) << undo.err;
  EXPECT_NE(undo.out.find("(the undo backup is a copy"), std::string::npos) << undo.out;
  EXPECT_EQ(database(), before);
}

TEST_F(Undo, Command9KeepsTheDatabaseAndThePairBeforeIt) {
  dir.write("GLIMBER.DAT", "@@\r\none\r\n@@x\r\ntwo\r\n@@\r\nthree\r\n@@\r\nfour\r\n");
  const std::string before = database();
  const std::string installDir = dir.text() + "/";
  const DatabaseFiles files{
      installDir, installDir + "GLIMBER.DAT", installDir + "TEMP.DAT", &hostFileOps(), {}};
  ASSERT_EQ(countMessages(files, false, {}, std::nullopt).count, 4);
  // glimcfg saves the count and nextMessage 1 later, at its exit.
  ConfigRecord saved = readBack();
  saved.messageCount = 4;
  saved.nextMessage = 1;
  dir.write("GLIMBER.CFG", fixtureConfigText(saved));
  ASSERT_EQ(database(), threeLineMessages(0) +
                            "@@001\r\none\r\n@@002\r\ntwo\r\n@@003\r\nthree\r\n"
                            "@@004\r\nfour\r\n");

  const GlimberResult undo = glimber({"--undo"});
  ASSERT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(database(), before);
  EXPECT_EQ(pair(), std::make_pair(4, 3));
}

// Each change with and without --dry-run, side by side: the same status and standard error; the
// dry run's report begins "would " and changes no file.
TEST_F(Undo, ADryRunChecksAndRefusesAsTheChangeDoesAndChangesNothing) {
  dir.write("emoji", "Party \xf0\x9f\x8e\x89\n");
  struct Row {
    std::vector<std::string> args;
    int status;
  };
  const Row rows[] = {
      {{"--add", path("one")}, 0},
      {{"--add", path("emoji")}, 1},
      {{"--import", path("two")}, 0},
      {{"--import", "--replace", path("one")}, 0},
      {{"--remove", "9"}, 1},
      {{"--remove", "1"}, 1},  // the only message
      {{"--undo"}, 0},
      {{"--remove", "1"}, 0},
      {{}, 0},
      {{"--message", "2"}, 0},
      {{"--message", "9"}, 1},
  };
  for (const Row& row : rows) {
    std::string shown;
    for (const std::string& arg : row.args) shown += arg + " ";
    SCOPED_TRACE(shown);
    std::vector<std::string> dry = row.args;
    dry.insert(dry.begin(), "--dry-run");
    const auto before = snapshot();
    const GlimberResult preview = glimber(dry);
    EXPECT_EQ(snapshot(), before);
    const GlimberResult real = glimber(row.args);
    EXPECT_EQ(real.status, row.status) << real.err;
    EXPECT_EQ(preview.status, real.status) << preview.err;
    EXPECT_EQ(preview.err, real.err);
    if (real.status == 0) {
      EXPECT_EQ(preview.out.rfind("would ", 0), 0u) << preview.out;
    }
  }
  const GlimberResult preview = glimber({"-n", "--remove", "2"});
  EXPECT_EQ(preview.out, "would remove message 002: 5 left; the next would be #002\n");
}

}  // namespace
}  // namespace glim::test
