#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

#include "base/run_time_error.h"

namespace glim {

// How long a program waits for another one to let go of the installation: a generator run takes
// well under a second, a save or a count of a large database a few.
inline constexpr std::chrono::milliseconds kInstallationLockWait = std::chrono::seconds(30);

// How a wait for the installation ended.
enum class LockOutcome {
  Acquired,
  // The caller gave the wait up (the operator pressed Esc).
  GivenUp,
  // Another program held the installation for longer than the wait allowed.
  Busy,
};

// Raised by the InstallationLock constructor when the outcome is Busy, for callers that have no
// other answer than a failure.
class InstallationBusy : public RunTimeError {
 public:
  InstallationBusy() : RunTimeError(kPermissionDenied) {}
};

// Called while another program holds the installation: once when the wait begins, then about
// every 100 ms. Returning false gives the wait up.
using KeepWaiting = std::function<bool()>;

struct LockAttempt;

// Serialises the programs that rewrite the installation's files (a generator run, the editor's
// save and count, the converter): an exclusive flock on the installation directory itself, so
// that no lock file has to be made or left behind there. Held until destroyed.
//
// `directory` is the installation directory on the host (empty: the current directory). One that
// cannot be opened raises its mapped error.
class InstallationLock {
 public:
  // Waits up to `wait`, then raises InstallationBusy.
  InstallationLock(const std::filesystem::path& directory, std::chrono::milliseconds wait);
  ~InstallationLock();
  InstallationLock(InstallationLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  InstallationLock& operator=(InstallationLock&& other) noexcept;
  InstallationLock(const InstallationLock&) = delete;
  InstallationLock& operator=(const InstallationLock&) = delete;

 private:
  friend LockAttempt tryInstallationLock(const std::filesystem::path&, std::chrono::milliseconds,
                                         const KeepWaiting&);
  explicit InstallationLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// The outcome of a wait, and the lock exactly when it was Acquired.
struct LockAttempt {
  LockOutcome outcome = LockOutcome::Busy;
  std::optional<InstallationLock> lock;
};

// Waits up to `wait` for the installation, asking `keepWaiting` meanwhile. GivenUp and Busy are
// outcomes, not failures: nothing was locked.
LockAttempt tryInstallationLock(const std::filesystem::path& directory,
                                std::chrono::milliseconds wait,
                                const KeepWaiting& keepWaiting = {});

}  // namespace glim
