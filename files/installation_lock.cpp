#include "files/installation_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "base/host_errors.h"
#include "files/descriptor.h"
#include "files/host_path.h"

namespace glim {
namespace {

constexpr std::chrono::milliseconds kLockPoll(20);
constexpr std::chrono::milliseconds kKeepWaitingInterval(100);

}  // namespace

InstallationLock::InstallationLock(const std::string& installDir, std::chrono::milliseconds wait,
                                   const KeepWaiting& keepWaiting) {
  // Through "." so that a missing directory maps to "path not found".
  const std::filesystem::path directory =
      (installDir.empty() ? std::filesystem::path(".") : toHostPath(installDir)) / ".";
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) raiseHostError(errno, directory);
  struct Closer {
    int fd;
    bool armed = true;
    ~Closer() {
      if (armed) ::close(fd);
    }
  } closer{fd};

  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + wait;
  bool waiting = false;
  Clock::time_point asked;
  while (retryInterrupted([fd] { return ::flock(fd, LOCK_EX | LOCK_NB); }) != 0) {
    const int err = errno;
    if (err != EWOULDBLOCK) raiseHostError(err, directory);
    const auto now = Clock::now();
    if (now >= deadline) throw InstallationBusy();
    if (keepWaiting && (!waiting || now - asked >= kKeepWaitingInterval)) {
      waiting = true;
      asked = now;
      if (!keepWaiting()) throw InstallationWaitGivenUp();
    }
    std::this_thread::sleep_for(kLockPoll);
  }
  closer.armed = false;
  fd_ = fd;
}

InstallationLock::~InstallationLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

}  // namespace glim
