#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/environment.h"
#include "files/file_ops.h"
#include "files/installation_lock.h"
#include "messages/message_order.h"
#include "messages/message_pass.h"

namespace glim {

// Command 9's file work: count and renumber the messages of the database in file order, or
// write them in a random order. It asks nothing and draws nothing: the operator's answer comes
// in as a value, and what it does is told through the callbacks. It holds the installation lock
// only while it works on the files, and settles a pair that a killed program left half replaced
// as soon as it has the lock (settleHalfDonePair).

// The files command 9 works on, as DOS-style paths.
struct DatabaseFiles {
  // The installation whose lock serialises the work (empty: the current directory).
  std::string installDir;
  std::string databasePath;
  std::string workFilePath;
  FileOps* files = &hostFileOps();
  // The DOS drives of the paths above.
  DriveMap drives;
};

// How the work is told and how long it waits. Every callback may be left empty.
struct CountCallbacks {
  // How long to wait for another program to let go of the installation, and what hears of
  // the wait meanwhile (see tryInstallationLock).
  std::chrono::milliseconds lockWait = kInstallationLockWait;
  KeepWaiting keepWaiting;
  // The lock is held and the count begins; then the latest label after each line.
  std::function<void()> countStarts;
  CountProgress counted;
  // The random order begins to be written; then each message's old and new label.
  std::function<void()> reorderStarts;
  ReorderProgress reordered;
};

enum class CountOutcome {
  Done,
  // Nothing was changed: more than kMaxMessages messages.
  TooManyMessages,
  // Nothing was changed: the database is the work file, which opening would empty.
  DatabaseIsTheWorkFile,
};

struct CountReport {
  // Anything but Acquired: the installation was never locked and nothing was done.
  LockOutcome lock = LockOutcome::Acquired;
  CountOutcome outcome = CountOutcome::Done;
  int count = 0;
};

// What command 9 makes sure of before it asks its question, under the lock: the database can be
// opened for reading and is not the work file, and the work file is created (or emptied) and
// left so. Raises the failure of either file with that file's path. The lock's outcome, then
// Done or DatabaseIsTheWorkFile.
CountReport prepareCount(const DatabaseFiles& files, const CountCallbacks& callbacks);

// Under the lock, on the database as it is then: counts and renumbers the messages, in file
// order through the work file, which then replaces the database, or in the random order drawn
// with `seed` (the clock when none). The database is complete under its name at every moment;
// whatever ends the work early (a refusal, a failure) leaves neither the work file nor the new
// file. Failures name the file they came from. The lock's outcome comes first, as for
// prepareCount.
CountReport countMessages(const DatabaseFiles& files, bool randomOrder,
                          const CountCallbacks& callbacks, std::optional<std::uint32_t> seed);

}  // namespace glim
