#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "config/config_record.h"
#include "files/installation_lock.h"
#include "messages/message_store.h"
#include "store/glimber_files.h"
#include "store/glimber_io.h"
#include "store/store_support.h"

namespace glim {

// One change of the database from the shell, made as glimber's run makes its own: under the
// installation lock (after settling what a killed program left half done), the database read
// afresh and its new version written and flushed, then the new GLIMBER.CFG with the new
// messageCount and nextMessage, then both renamed in one FileTransaction. A failure at any step
// puts back what was already renamed and raises GlimberFailure; nothing is changed then. When a
// put-back fails too, GlimberPartlyDone names each file new and old.
struct StoreChange {
  // Writes the new database from the one at `database`.
  std::function<PreparedDatabase(const std::filesystem::path& database, FileOps& ops)> write;
  // nextMessage for the new count, from the record as it was.
  std::function<std::int16_t(const ConfigRecord& old, int newCount)> nextMessage;
};

struct StoreResult {
  ConfigRecord before;
  ConfigRecord after;
};

StoreResult changeDatabase(const StoreChange& change, GlimberIo& io);

// The installation as it stands (unlocked), with the refusals that the locked change would meet
// looked for first, so that a text is refused before a person types it, not after: files that
// clash and, with `adding` (not when the database is replaced), a database numbered wrong or
// without room for `adding` more messages.
Installation readInstallationToChange(const Environment& env, std::optional<int> adding);

// Takes the installation lock with the wait of a run and settles a half-done pair;
// GlimberFailure when it cannot.
void lockInstallation(const std::string& installDir, const DriveMap& drives,
                      std::optional<InstallationLock>& lock, FileOps& ops = hostFileOps());

}  // namespace glim
