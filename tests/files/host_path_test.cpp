#include "files/host_path.h"

#include <gtest/gtest.h>

#include <string>

namespace glim {
namespace {

TEST(PlainFileName, StaysInsideItsDirectory) {
  for (const char* good : {"BLT.ANS", "A", "...", "..A", "long name.text", "\x80\xFF.ANS"}) {
    EXPECT_TRUE(isPlainFileName(good)) << good;
  }
  for (const char* bad : {"", ".", "..", "A\\B", "A/B", "A:", "\x1F", "A\x7F"}) {
    EXPECT_FALSE(isPlainFileName(bad)) << bad;
  }
  // Every control byte is refused, a NUL, a tab and an escape among them.
  for (const std::string& bad :
       {std::string("A\0B", 3), std::string("A\tB"), std::string("\x1B[0m")}) {
    EXPECT_FALSE(isPlainFileName(bad)) << bad;
  }
}

}  // namespace
}  // namespace glim
