/*
 * Checks when two paths count as one file, and when a path is the temporary file of a target. Each
 * case builds its files and links in a fresh directory, then compares the two paths in both
 * orders, first as plain paths and then through resolveFiles, and all four answers must agree. The
 * temporary file cases also go both ways, and a loop of links has to end in an error.
 */
#include "files/same_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "base/run_time_error.h"
#include "tests/support/temp_install.h"

namespace glim {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

// The stream is a temporary, closed at the end of the statement, so the file is complete before a
// later step links to it.
void touch(const fs::path& file) { std::ofstream(file) << "x"; }

TEST(SameFile, OneFileAfterLinksAndLetterCase) {
  struct Case {
    const char* name;
    // Runs before the comparison; an empty one leaves both paths missing, so the answer has to
    // come from the names alone.
    std::function<void(const fs::path&)> make;  // the files and links in the directory
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"one name", [](const fs::path&) {}, "X.ANS", "X.ANS", true},
      {"letter case, neither there yet", [](const fs::path&) {}, "BLT.ANS", "blt.ans", true},
      {"letter case, one there", [](const fs::path& d) { touch(d / "blt.ans"); }, "BLT.ANS",
       "blt.ans", true},
      {"two names", [](const fs::path& d) { touch(d / "A"); }, "A", "B", false},
      {"a link to the other, which is not there yet",
       [](const fs::path& d) { fs::create_symlink("BLT.ANS", d / "BLT.TXT"); }, "BLT.TXT",
       "BLT.ANS", true},
      {"a chain of links",
       [](const fs::path& d) {
         fs::create_symlink("L2", d / "L1");
         // L1 leads to L2 and on to sub/../F, which is F beside them. The directory is made after
         // the link but before the paths are compared.
         fs::create_symlink("sub/../F", d / "L2");
         fs::create_directory(d / "sub");
       },
       "L1", "F", true},
      {"a linked directory",
       [](const fs::path& d) {
         fs::create_directory(d / "real");
         fs::create_directory_symlink("real", d / "alias");
       },
       "alias/F", "real/f", true},
      {"a hard link",
       [](const fs::path& d) {
         touch(d / "F");
         // No link leads from G to F and the names differ, so only the identity of the file on
         // disk can make them the same.
         fs::create_hard_link(d / "F", d / "G");
       },
       "F", "G", true},
      {"the same name in two directories",
       [](const fs::path& d) {
         fs::create_directory(d / "one");
         fs::create_directory(d / "two");
       },
       "one/F", "two/F", false},
      {"directories that differ in letter case",
       [](const fs::path& d) {
         // Letter case is ignored in the file name but not in directories: real/f matched above,
         // while these two are separate directories. The case needs a file system that tells gen
         // from GEN.
         fs::create_directory(d / "gen");
         fs::create_directory(d / "GEN");
       },
       "gen/F", "GEN/F", false},
      {"a dangling link and another name",
       [](const fs::path& d) { fs::create_symlink("missing/F", d / "L"); }, "L", "F", false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    c.make(dir.path());
    EXPECT_EQ(isSameFile(dir.path() / c.a, dir.path() / c.b), c.same) << c.name;
    EXPECT_EQ(isSameFile(dir.path() / c.b, dir.path() / c.a), c.same) << c.name << ", turned";
    // Resolved once, as a run compares its files: the same answers.
    const std::vector<ResolvedFile> both = resolveFiles({dir.path() / c.a, dir.path() / c.b});
    EXPECT_EQ(isSameFile(both[0], both[1]), c.same) << c.name << ", resolved";
    EXPECT_EQ(isSameFile(both[1], both[0]), c.same) << c.name << ", resolved, turned";
  }
}

// The temporary name is a dot, the target's name and ".new", in any letter case. Links of the
// target are followed first: LINK.ANS ends at real/BLT.ANS, so its temporary file is
// real/.BLT.ANS.new, and .LINK.ANS.new beside the link is refused.
TEST(SameFile, TheTemporaryFileOfATargetIsBesideTheFileItsLinksEndAt) {
  TempDir dir;
  fs::create_directory(dir.path() / "real");
  fs::create_symlink("real/BLT.ANS", dir.path() / "LINK.ANS");
  EXPECT_TRUE(isTempFileOf(dir.path() / ".BLT.TXT.new", dir.path() / "BLT.TXT"));
  EXPECT_TRUE(isTempFileOf(dir.path() / ".blt.txt.NEW", dir.path() / "BLT.TXT"));
  EXPECT_TRUE(isTempFileOf(dir.path() / "real" / ".BLT.ANS.new", dir.path() / "LINK.ANS"));
  EXPECT_FALSE(isTempFileOf(dir.path() / ".LINK.ANS.new", dir.path() / "LINK.ANS"));
  EXPECT_FALSE(isTempFileOf(dir.path() / "BLT.TXT", dir.path() / "BLT.TXT"));
  const auto resolvedTempFileOf = [&](const char* path, const char* target) {
    const std::vector<ResolvedFile> both = resolveFiles({dir.path() / path, dir.path() / target});
    return isTempFileOf(both[0], both[1]);
  };
  EXPECT_TRUE(resolvedTempFileOf(".blt.txt.NEW", "BLT.TXT"));
  EXPECT_TRUE(resolvedTempFileOf("real/.BLT.ANS.new", "LINK.ANS"));
  EXPECT_FALSE(resolvedTempFileOf(".LINK.ANS.new", "LINK.ANS"));
  EXPECT_FALSE(resolvedTempFileOf("BLT.TXT", "BLT.TXT"));
}

TEST(SameFile, ALoopOfLinksIsARunTimeError) {
  TempDir dir;
  fs::create_symlink("B", dir.path() / "A");
  fs::create_symlink("A", dir.path() / "B");
  try {
    // A leads to B and B back to A, so resolving A never reaches a file. C does not exist, which
    // alone is no error, so the throw comes from the loop.
    isSameFile(dir.path() / "A", dir.path() / "C");
    ADD_FAILURE() << "a loop was followed";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.code(), kPathFileAccessError);
  }
}

}  // namespace
}  // namespace glim
