#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/environment.h"
#include "files/file_ops.h"

namespace glim {

// A program that replaces the database and GLIMBER.CFG together writes and flushes the new
// database (".<database>.new") first, then the new GLIMBER.CFG (".GLIMBER.CFG.new"), renames the
// database and last GLIMBER.CFG. Killed in between, it leaves each file complete but the pair
// may disagree: the new database with the old messageCount. The new GLIMBER.CFG is then still
// beside the old one, and that is what settles it.
//
// Every program that takes the installation lock calls this right after taking it:
// - no ".GLIMBER.CFG.new": nothing to do;
// - one that is not a complete GLIMBER.CFG (cut off while written): it is removed, and so is the
//   database's own new file (it was never renamed);
// - the database's own new file still there: the database was not replaced; both new files go
//   (undone);
// - otherwise, when GLIMBER.CFG's messageCount is not the number of messages the database holds
//   and the new one's is, the new one is renamed over GLIMBER.CFG (finished); when not, it is
//   removed (undone).
// Then the backups a change cut short left beside GLIMBER.CFG and the database
// (FileTransaction::backupPathFor) are removed.
// And the stages of imports that were killed (".<database>.XXXXXX.stage" beside the database,
// whose writer's lock can be taken) are removed; a live import's stage is never touched.
// So a half-done save of GLIMBER.CFG alone (a glimber run, a glimcfg save), whose pair agrees,
// is undone, as the next replacement of GLIMBER.CFG would undo it.
// Then it settles an undo record that the change left half done (settleUndoState).
// Failures raise the mapped RunTimeError; the files are then as they were.
// A new database without a new GLIMBER.CFG beside it is removed too.
enum class PairSettled { Nothing, Finished, Undone };
PairSettled settleHalfDonePair(const std::string& installDir, const DriveMap& drives,
                               FileOps& ops = hostFileOps());

// What settleHalfDonePair would do, without doing it: the files it removes, in order, and the
// rename that finishes the pair. For a look that changes nothing (glimber --check).
struct HalfDonePlan {
  PairSettled settled = PairSettled::Nothing;
  std::vector<std::filesystem::path> removed;
  std::optional<std::pair<std::filesystem::path, std::filesystem::path>> renamed;  // from, to
  std::vector<std::filesystem::path> backups;  // removed once the pair is settled
  // The stages of imports that were killed (".<database>.XXXXXX.stage" beside the database),
  // removed last; a live import's stage is never among them.
  std::vector<std::filesystem::path> stages;
};
HalfDonePlan planHalfDonePair(const std::string& installDir, const DriveMap& drives);

// The installation directory on the host, where the undo state is kept ("." for the current one).
std::filesystem::path installationHostDirectory(const std::string& installDir,
                                                const DriveMap& drives);

}  // namespace glim
