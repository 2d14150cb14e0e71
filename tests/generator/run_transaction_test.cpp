// The nightly run's commit, failed at each rename and at each flush of the directory after one:
// the bulletins already renamed are put back, so that colour and mono agree (both old) and the
// status is 1; when a put-back fails too, the status is 4 and the report names each file that
// is new and each that is old.
#include <gtest/gtest.h>

#include "base/run_time_error.h"
#include "tests/generator/glimber_fixture.h"
#include "tests/support/failing_file_ops.h"

namespace glim {
namespace {

using Ops = test::FailingFileOps;

class RunTransaction : public test::GlimberFixture {
 protected:
  void SetUp() override {
    install(test::residentRecord(), test::threeLineMessages(3));
    dir.write("BLT.ANS", "old colour\r\n");
    dir.write("BLT.TXT", "old mono\r\n");
  }
};

TEST_F(RunTransaction, EveryFailureAfterARenamePutsBackWhatWasRenamed) {
  // The run's commit: links 1 to 3 keep the old colour bulletin, mono bulletin and GLIMBER.CFG;
  // renames 1 to 3 put the new ones in place; then the directory is flushed.
  struct Row {
    Ops::Op op;
    int nth;
  };
  const Row rows[] = {{Ops::kLink, 1},         {Ops::kLink, 2},   {Ops::kLink, 3},
                      {Ops::kRename, 1},       {Ops::kRename, 2}, {Ops::kRename, 3},
                      {Ops::kSyncDirectory, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.op) + " #" + std::to_string(row.nth));
    const auto before = snapshot();
    Ops files(row.op, row.nth,
              [](const std::filesystem::path&) { throw RunTimeError(kDiskFull, {}, ENOSPC); });
    const test::GlimberResult result = glimber({}, files);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_TRUE(test::oneLine(result.err)) << result.err;
    EXPECT_NE(result.err.find("disk full (error 61)"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(snapshot(), before);
  }
}

TEST_F(RunTransaction, AFailedPutBackIsStatusFourAndNamesEachFile) {
  // From the mono bulletin's rename on every rename fails: the colour bulletin stays new.
  int renames = 0;
  Ops files(Ops::kRename, 0, [&renames](const std::filesystem::path&) {
    if (++renames >= 2) throw RunTimeError(kPermissionDenied, {}, EACCES);
  });
  const test::GlimberResult result = glimber({}, files);
  EXPECT_EQ(result.status, kPartlyDoneStatus) << result.err;
  EXPECT_TRUE(test::oneLine(result.err)) << result.err;
  const std::string colour = (dir.path() / "BLT.ANS").string();
  const std::string mono = (dir.path() / "BLT.TXT").string();
  EXPECT_NE(result.err.find(colour + " is new (the old one is " +
                            (dir.path() / ".BLT.ANS.old.tmp").string() + ")"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find(mono + " is old"), std::string::npos) << result.err;
  EXPECT_NE(read("BLT.ANS"), "old colour\r\n");
  EXPECT_EQ(read("BLT.TXT"), "old mono\r\n");
  EXPECT_EQ(readBack().nextMessage, 1);
}

}  // namespace
}  // namespace glim
