/*
 * Drives Descriptor against real files and a pipe, asking the kernel, not the object, whether a
 * number is still open. The first test follows one number through open, move and end of scope,
 * then through release, after which closing falls to the caller. The second has a thread signal
 * the reader in mid-read before it sends the byte.
 */
#include "files/descriptor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <utility>

#include "base/run_time_error.h"
#include "tests/support/temp_install.h"

namespace glim {
namespace {

bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(Descriptor, OwnsItsFileUntilItGoesOrHandsItOver) {
  test::TempDir dir;
  const auto path = dir.write("f", "x");
  int fd = -1;
  {
    Descriptor first = Descriptor::open(path, O_RDONLY);
    fd = first.get();
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    Descriptor second = std::move(first);
    EXPECT_FALSE(first.valid());
    EXPECT_EQ(second.get(), fd);
    EXPECT_TRUE(isOpen(fd));
  }
  EXPECT_FALSE(isOpen(fd));

  Descriptor kept = Descriptor::open(path, O_RDONLY);
  const int released = kept.release();
  EXPECT_FALSE(kept.valid());
  EXPECT_EQ(kept.close(), 0);
  EXPECT_TRUE(isOpen(released));
  ::close(released);

  EXPECT_FALSE(Descriptor::tryOpen(dir.path() / "missing", O_RDONLY).valid());
  EXPECT_EQ(errno, ENOENT);
  try {
    Descriptor::open(dir.path() / "missing", O_RDONLY);
    ADD_FAILURE() << "opened";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.code(), 53);
  }
}

// Does nothing, yet has to be installed: SIGUSR1 would end the process by default, and an ignored
// signal would not interrupt the read.
void onSignal(int) {}

// A read that a signal interrupts (a handler without SA_RESTART) goes on and gets the bytes.
TEST(Descriptor, ARetriedReadOutlastsAnInterruptingSignal) {
  struct sigaction action {};
  action.sa_handler = onSignal;
  struct sigaction old {};
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &old), 0);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const Descriptor in(ends[0]);
  const Descriptor out(ends[1]);
  const pthread_t reader = ::pthread_self();
  std::thread writer([&] {
    // Gives the main thread time to block in its read. The byte follows 50 ms after the signal, so
    // a read that gave up at EINTR would return -1 and not 1.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::pthread_kill(reader, SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(out.write("x", 1), 1);
  });
  char byte = 0;
  EXPECT_EQ(in.read(&byte, 1), 1);
  EXPECT_EQ(byte, 'x');
  writer.join();
  ::sigaction(SIGUSR1, &old, nullptr);
}

}  // namespace
}  // namespace glim
