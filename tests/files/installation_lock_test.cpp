#include "files/installation_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "tests/support/temp_install.h"

namespace glim {
namespace {

using namespace std::chrono_literals;

TEST(InstallationLock, OneHolderAtATime) {
  test::TempDir dir;
  const std::string installDir = dir.text() + "/";
  {
    InstallationLock first(installDir, 0ms);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(InstallationLock(installDir, 100ms), InstallationBusy);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);  // it waited first
  }
  InstallationLock again(installDir, 0ms);             // released with its holder
  EXPECT_EQ(dir.names(), std::vector<std::string>{});  // no lock file left
}

// The waiter hears of the wait at once and then about every 100 ms; it may give the wait up.
TEST(InstallationLock, TheWaiterIsAskedWhileItWaitsAndMayGiveUp) {
  test::TempDir dir;
  const std::string installDir = dir.text() + "/";
  InstallationLock holder(installDir, 0ms);
  std::vector<std::chrono::steady_clock::duration> asked;
  const auto start = std::chrono::steady_clock::now();
  const LockAttempt givenUp = tryInstallationLock(installDir, 30s, [&] {
    asked.push_back(std::chrono::steady_clock::now() - start);
    return asked.size() < 4;
  });
  EXPECT_EQ(givenUp.outcome, LockOutcome::GivenUp);
  EXPECT_FALSE(givenUp.lock);
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_LT(asked[0], 50ms);
  EXPECT_GE(asked[3] - asked[0], 300ms);
  EXPECT_LT(asked[3] - asked[0], 2s);

  // When nobody holds it, the waiter is never asked.
  test::TempDir free;
  int calls = 0;
  const LockAttempt taken =
      tryInstallationLock(free.text() + "/", 30s, [&] { return ++calls, true; });
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(taken.outcome, LockOutcome::Acquired);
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
