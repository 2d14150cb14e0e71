/*
 * Takes an exclusive flock on the installation directory, polling until a deadline, and gives it
 * up by closing the descriptor.
 */
#include "config/installation_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "base/host_errors.h"
#include "config/host_path.h"

namespace glim {

InstallationLock::InstallationLock(const std::string& installDir, std::chrono::milliseconds wait) {
  // Through "." so that a missing directory maps to "path not found".
  const std::filesystem::path directory =
      (installDir.empty() ? std::filesystem::path(".") : toHostPath(installDir)) / ".";
  fd_ = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) raiseHostError(errno, directory);
  // The lock is tried before the deadline is looked at, so a wait of zero still makes one attempt.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    if (err == EINTR) continue;
    // The destructor does not run when the constructor throws, so each throw below closes the
    // descriptor first.
    if (err != EWOULDBLOCK) {
      ::close(fd_);
      raiseHostError(err, directory);
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      ::close(fd_);
      throw InstallationBusy();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

InstallationLock::~InstallationLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

}  // namespace glim
