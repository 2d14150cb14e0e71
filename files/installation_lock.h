#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "base/run_time_error.h"

namespace glim {

// How long a program waits for another one to let go of the installation: a generator run takes
// well under a second, a save or a count of a large database a few.
inline constexpr std::chrono::milliseconds kInstallationLockWait = std::chrono::seconds(30);

// Another program held the installation directory for longer than the wait allowed.
class InstallationBusy : public RunTimeError {
 public:
  InstallationBusy() : RunTimeError(kPermissionDenied) {}
};

// The wait for the installation was given up by the caller (the operator pressed Esc).
class InstallationWaitGivenUp : public InstallationBusy {};

// Called while another program holds the installation: once when the wait begins, then about
// every 100 ms. Returning false gives the wait up.
using KeepWaiting = std::function<bool()>;

// Serialises the programs that rewrite the installation's files (a generator run, the editor's
// save and count, the converter): an exclusive flock on the installation directory itself, so
// that no lock file has to be made or left behind there. Held until destroyed.
class InstallationLock {
 public:
  // `installDir` as findInstallDir gives it (empty: the current directory). Waits up to `wait`,
  // then raises InstallationBusy; InstallationWaitGivenUp when `keepWaiting` says so. A directory
  // that cannot be opened raises its mapped error.
  InstallationLock(const std::string& installDir, std::chrono::milliseconds wait,
                   const KeepWaiting& keepWaiting = {});
  ~InstallationLock();
  InstallationLock(const InstallationLock&) = delete;
  InstallationLock& operator=(const InstallationLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace glim
