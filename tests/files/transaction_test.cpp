#include "files/transaction.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/run_time_error.h"
#include "tests/support/failing_file_ops.h"
#include "tests/support/temp_install.h"

namespace glim {
namespace {

namespace fs = std::filesystem;
using test::FailingFileOps;
using test::TempDir;

// Fails the calls numbered in `calls` (counting the chosen operations together from 1); a refused
// link fails as vfat refuses one.
FailingFileOps::Fault failAt(std::set<int> calls, int hostErrno = 0) {
  auto count = std::make_shared<int>(0);
  return [calls, hostErrno, count](const fs::path& path) {
    if (calls.count(++*count) == 0) return;
    if (hostErrno != 0) throw RunTimeError(kPermissionDenied, path, hostErrno);
    throw RunTimeError(kPermissionDenied);
  };
}

enum class Is { Old, New };

struct Row {
  const char* step;
  unsigned ops;
  std::set<int> calls;
  Is a, b, c;
  bool putBackFailed = false;
  int hostErrno = 0;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.step; }

// Three files replaced together: A, B through a link to b.real, and C, which is new, in a
// directory of its own. The steps, in order: the three flushes, the links of A and b.real to
// their backups, the three renames, the flush of each of the two directories; a put-back renames
// B and then A back, removes C and flushes the directories again.
class Transaction : public ::testing::TestWithParam<Row> {
 protected:
  void SetUp() override {
    dir.write("A", "old A");
    dir.write("b.real", "old B");
    fs::create_symlink("b.real", dir.path() / "B");
    fs::create_directory(dir.path() / "sub");
  }
  std::string state(const std::string& name) const {
    std::error_code ec;
    if (!fs::exists(dir.path() / name, ec)) return "none";
    return TempDir::readFile(dir.path() / name);
  }
  TempDir dir;
};

TEST_P(Transaction, EachFileIsNewOrOldOrNamedInTheReport) {
  const Row& row = GetParam();
  FailingFileOps ops(row.ops, 0, failAt(row.calls, row.hostErrno));
  bool failed = false;
  std::vector<TransactionFile> named;
  CommitReport report;
  try {
    FileTransaction transaction(ops);
    transaction.replace(dir.path() / "A", "new A");
    transaction.replace(dir.path() / "B", "new B");
    transaction.replace(dir.path() / "sub" / "C", "new C");
    report = transaction.commit();
  } catch (const PutBackFailed& failure) {
    failed = true;
    EXPECT_TRUE(row.putBackFailed) << row.step;
    named = failure.files();
  } catch (const RunTimeError& error) {
    failed = true;
    EXPECT_FALSE(row.putBackFailed) << row.step;
    EXPECT_EQ(error.code(), kPermissionDenied) << row.step;
  }
  EXPECT_EQ(failed, row.a == Is::Old || row.b == Is::Old || row.c == Is::Old) << row.step;
  EXPECT_EQ(state("A"), row.a == Is::New ? "new A" : "old A") << row.step;
  EXPECT_EQ(state("B"), row.b == Is::New ? "new B" : "old B") << row.step;
  EXPECT_EQ(state("sub/C"), row.c == Is::New ? "new C" : "none") << row.step;
  EXPECT_TRUE(fs::is_symlink(dir.path() / "B")) << row.step;
  EXPECT_EQ(report.copied.size(), row.hostErrno == EPERM ? 1u : 0u) << row.step;

  // Only the old files of the new ones that the report names are left beside them.
  std::vector<std::string> left;
  if (row.putBackFailed) {
    ASSERT_EQ(named.size(), 3u) << row.step;
    const std::vector<Is> expected{row.a, row.b, row.c};
    const std::vector<std::string> oldBytes{"old A", "old B", ""};
    for (std::size_t i = 0; i < named.size(); ++i) {
      EXPECT_EQ(named[i].isNew, expected[i] == Is::New) << row.step << " " << named[i].target;
      if (!named[i].oldAt.empty()) {
        EXPECT_EQ(TempDir::readFile(named[i].oldAt), oldBytes[i]) << row.step;
        left.push_back(named[i].oldAt.filename().string());
      }
    }
    EXPECT_EQ(named[1].target, dir.path() / "B");
  }
  std::vector<std::string> expectedNames{"A", "B", "b.real", "sub"};
  expectedNames.insert(expectedNames.end(), left.begin(), left.end());
  std::sort(expectedNames.begin(), expectedNames.end());
  EXPECT_EQ(dir.names(), expectedNames) << row.step;
  std::vector<std::string> inSub;
  for (const auto& entry : fs::directory_iterator(dir.path() / "sub")) {
    inSub.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(inSub, row.c == Is::New ? std::vector<std::string>{"C"} : std::vector<std::string>{})
      << row.step;
}

using Ops = FailingFileOps;
constexpr Is O = Is::Old;
constexpr Is N = Is::New;

INSTANTIATE_TEST_SUITE_P(
    FailingEachStep, Transaction,
    ::testing::Values(Row{"Nothing", 0, {}, N, N, N}, Row{"FlushA", Ops::kSyncFile, {1}, O, O, O},
                      Row{"FlushC", Ops::kSyncFile, {3}, O, O, O},
                      Row{"LinkA", Ops::kLink, {1}, O, O, O},
                      Row{"LinkB", Ops::kLink, {2}, O, O, O},
                      Row{"LinkRefusedACopied", Ops::kLink, {1}, N, N, N, false, EPERM},
                      Row{"RenameA", Ops::kRename, {1}, O, O, O},
                      Row{"RenameB", Ops::kRename, {2}, O, O, O},
                      Row{"RenameC", Ops::kRename, {3}, O, O, O},
                      Row{"FlushDirectory", Ops::kSyncDirectory, {1}, O, O, O},
                      Row{"FlushSecondDirectory", Ops::kSyncDirectory, {2}, O, O, O},
                      Row{"FlushAfterPutBack", Ops::kSyncDirectory, {1, 2}, O, O, O},
                      Row{"PutBackB", Ops::kRename, {3, 4}, O, N, O, true},
                      Row{"PutBackA", Ops::kRename, {3, 5}, N, O, O, true},
                      Row{"PutBackC", Ops::kSyncDirectory | Ops::kRemove, {1, 2}, O, O, N, true}),
    [](const auto& info) { return std::string(info.param.step); });

// The caller keeps the old file under a name of its choice; the other backups go.
TEST(TransactionBackup, IsKeptUnderTheChosenNameOnlyAfterTheCommit) {
  TempDir dir;
  dir.write("DB", "old");
  dir.write("DB.KEPT", "older");
  dir.write("CFG", "old cfg");
  FailingFileOps failingFlush(Ops::kSyncDirectory, 1);
  for (FileOps* ops : {static_cast<FileOps*>(&failingFlush), &hostFileOps()}) {
    FileTransaction transaction(*ops);
    transaction.replace(dir.path() / "DB", "new");
    transaction.replace(dir.path() / "CFG", "new cfg");
    transaction.keepBackup(dir.path() / "DB", "DB.KEPT");
    EXPECT_THROW(transaction.keepBackup(dir.path() / "DB", "DB.new"), std::invalid_argument);
    EXPECT_THROW(transaction.keepBackup(dir.path() / "DB", "DB.tmp"), std::invalid_argument);
    if (ops == &hostFileOps()) {
      EXPECT_TRUE(transaction.commit().notKept.empty());
    } else {
      EXPECT_THROW(transaction.commit(), TransactionFailed);
      // A failed change leaves the kept backup as it was.
      EXPECT_EQ(dir.read("DB.KEPT"), "older");
    }
  }
  EXPECT_EQ(dir.read("DB"), "new");
  EXPECT_EQ(dir.read("DB.KEPT"), "old");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"CFG", "DB", "DB.KEPT"}));
}

}  // namespace
}  // namespace glim
