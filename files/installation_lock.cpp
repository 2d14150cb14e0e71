/*
 * Serialises programs through an flock on the directory's own descriptor. tryInstallationLock
 * polls without blocking, so that between attempts it can check the deadline and ask the caller
 * whether to go on. The constructor that takes a directory is built on it, takes over the
 * descriptor and turns a failed wait into an exception. Whichever object holds fd_ owns the lock,
 * and -1 means it holds none.
 */
#include "files/installation_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "base/host_errors.h"
#include "files/descriptor.h"

namespace glim {
namespace {

constexpr std::chrono::milliseconds kLockPoll(20);
constexpr std::chrono::milliseconds kKeepWaitingInterval(100);

}  // namespace

LockAttempt tryInstallationLock(const std::filesystem::path& directory,
                                std::chrono::milliseconds wait, const KeepWaiting& keepWaiting) {
  // Through "." so that a missing directory maps to "path not found".
  const std::filesystem::path opened =
      (directory.empty() ? std::filesystem::path(".") : directory) / ".";
  const int fd = ::open(opened.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) raiseHostError(errno, opened);
  InstallationLock held(fd);  // closes the descriptor on every way out

  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + wait;
  bool waiting = false;
  Clock::time_point asked;
  while (retryInterrupted([fd] { return ::flock(fd, LOCK_EX | LOCK_NB); }) != 0) {
    const int err = errno;
    if (err != EWOULDBLOCK) raiseHostError(err, opened);
    const auto now = Clock::now();
    // Checked after an attempt, so a wait of zero still tries the lock once.
    if (now >= deadline) return {LockOutcome::Busy, std::nullopt};
    // The first refusal asks at once; later ones ask when 100 ms have passed, which is about every
    // fifth poll of 20 ms.
    if (keepWaiting && (!waiting || now - asked >= kKeepWaitingInterval)) {
      waiting = true;
      asked = now;
      if (!keepWaiting()) return {LockOutcome::GivenUp, std::nullopt};
    }
    std::this_thread::sleep_for(kLockPoll);
  }
  return {LockOutcome::Acquired, std::move(held)};
}

InstallationLock::InstallationLock(const std::filesystem::path& directory,
                                   std::chrono::milliseconds wait) {
  LockAttempt attempt = tryInstallationLock(directory, wait);
  if (attempt.outcome != LockOutcome::Acquired) throw InstallationBusy();
  fd_ = attempt.lock->fd_;
  // The attempt's lock is destroyed on return and would otherwise close the descriptor just taken
  // over.
  attempt.lock->fd_ = -1;
}

InstallationLock& InstallationLock::operator=(InstallationLock&& other) noexcept {
  if (this != &other) {
    // The lock held so far is released before the other one is taken over.
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

InstallationLock::~InstallationLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

}  // namespace glim
