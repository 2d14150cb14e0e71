/*
 * Checks that an installation directory has one lock holder at a time, that a second taker waits
 * its time out before it fails, and that a missing directory gives a path error.
 */
#include "config/installation_lock.h"

#include <gtest/gtest.h>

#include <chrono>

#include "tests/support/temp_install.h"

namespace glim {
namespace {

using namespace std::chrono_literals;

TEST(InstallationLock, OneHolderAtATime) {
  test::TempDir dir;
  const std::string installDir = dir.text() + "/";
  {
    // Held only to the closing brace, so the zero-wait attempt after it succeeds at once.
    InstallationLock first(installDir, 0ms);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(InstallationLock(installDir, 100ms), InstallationBusy);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);  // it waited first
  }
  InstallationLock again(installDir, 0ms);             // released with its holder
  EXPECT_EQ(dir.names(), std::vector<std::string>{});  // no lock file left
}

TEST(InstallationLock, AMissingDirectoryIsPathNotFound) {
  test::TempDir dir;
  try {
    InstallationLock lock(dir.text() + "/gone/", 0ms);
    FAIL();
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.code(), kPathNotFound);
  }
}

}  // namespace
}  // namespace glim
