#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "base/run_time_error.h"

namespace glim {

// Another program held the installation directory for longer than the wait allowed.
class InstallationBusy : public RunTimeError {
 public:
  InstallationBusy() : RunTimeError(kPermissionDenied) {}
};

// Serialises the programs that rewrite GLIMBER.CFG (a generator run, the editor's save): an
// exclusive flock on the installation directory itself, so that no lock file has to be made
// or left behind there. Held until destroyed.
class InstallationLock {
 public:
  // `installDir` as findInstallDir gives it (empty: the current directory). Waits up to `wait`,
  // then raises InstallationBusy; a directory that cannot be opened raises its mapped error.
  InstallationLock(const std::string& installDir, std::chrono::milliseconds wait);
  ~InstallationLock();
  InstallationLock(const InstallationLock&) = delete;
  InstallationLock& operator=(const InstallationLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace glim
