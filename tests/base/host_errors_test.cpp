/*
 * Pins two mappings by table: from an errno value and the path it concerns to a run-time error
 * code, and from such a code to the words shown for it. Both tests name the failing row in their
 * message, so a broken entry is found without a debugger.
 */
#include "base/host_errors.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "tests/support/temp_install.h"

namespace glim {
namespace {

using test::TempDir;

TEST(HostErrors, MapOntoRunTimeCodes) {
  TempDir dir;
  struct Case {
    const char* name;
    int err;
    std::filesystem::path path;
    int code;
  };
  // ENOENT alone does not settle the code: the directory part of the path decides between 53 and
  // 76. Nothing creates "d" in the temporary directory, so "d/x" gives 76, while the bare "x" has
  // no directory part and counts as lying in the current one.
  const Case cases[] = {
      {"a missing file in an existing directory", ENOENT, dir.path() / "x", 53},
      {"a missing file in a missing directory", ENOENT, dir.path() / "d" / "x", 76},
      {"a missing file in the current directory", ENOENT, "x", 53},
      {"a file where a directory should be", ENOTDIR, "x", 76},
      {"access refused", EACCES, "x", 70},
      {"operation not permitted", EPERM, "x", 70},
      {"a read-only file system", EROFS, "x", 70},
      {"a program being run", ETXTBSY, "x", 70},
      {"a full disk", ENOSPC, "x", 61},
      {"a quota reached", EDQUOT, "x", 61},
      {"a file-size limit", EFBIG, "x", 61},
      {"a directory", EISDIR, "x", 75},
      {"a loop of links", ELOOP, "x", 75},
      {"a name too long", ENAMETOOLONG, "x", 75},
      {"an input/output error", EIO, "x", 75},
  };
  for (const Case& c : cases) EXPECT_EQ(runTimeCodeOf(c.err, c.path), c.code) << c.name;
}

TEST(HostErrors, DescribeEachCodeInWords) {
  const std::pair<int, const char*> cases[] = {
      {53, "not found (error 53)"},         {76, "path not found (error 76)"},
      {70, "permission denied (error 70)"}, {61, "disk full (error 61)"},
      {62, "ends too early (error 62)"},    {6, "a number out of range (error 6)"},
      {75, "access error (error 75)"},
  };
  for (const auto& [code, words] : cases) EXPECT_EQ(describeError(code), words) << code;
}

}  // namespace
}  // namespace glim
