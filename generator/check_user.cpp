/*
 * Decides whose rights the check reads with and words the notes that explain the choice.
 * chooseCheckUser tries its sources in order and stops at the first that settles the matter: the
 * name given, the service board naming this installation, then for root the owner of the
 * directory. An empty user in the result means the caller's own rights.
 */
#include "generator/check_user.h"

#include <sys/stat.h>
#include <unistd.h>

#include "base/run_time_error.h"
#include "files/host_path.h"
#include "generator/service_unit.h"
#include "store/installation_files.h"

namespace glim {
namespace {

std::optional<std::filesystem::path> installationOnHost(const std::string& installDir,
                                                        const DriveMap& drives) {
  try {
    return toHostDirectory(installDir, drives);
  } catch (const RunTimeError&) {
    return std::nullopt;  // the check says what is wrong with GLM
  }
}

}  // namespace

CheckUser chooseCheckUser(const std::optional<std::string>& named, const std::string& installDir,
                          const DriveMap& drives, const ServicePlaces& places) {
  // The effective user id counts, since it decides what the process may do.
  const bool root = ::geteuid() == 0;
  const HostUser caller = currentUser();
  CheckUser chosen;
  if (named) {
    const std::optional<HostUser> user = userNamed(*named);
    if (!user) throw GlimberFailure("there is no user " + *named + " on this system");
    // Compared by id, not by name, so callers may name themselves without being root.
    if (!root && user->uid != caller.uid) {
      throw GlimberFailure("only root can check for another user: run glimber --check --user=" +
                           user->name + " as root");
    }
    chosen.user = user;
    chosen.notes.push_back("checked for " + user->name + ", as --user names");
    return chosen;
  }
  const std::optional<std::filesystem::path> installation = installationOnHost(installDir, drives);
  if (!installation) return chosen;

  // A board whose user does not exist adds a problem but does not return: root goes on to the
  // directory's owner, another caller keeps their own rights.
  if (const std::optional<ServiceBoard> board = boardNaming(*installation, places)) {
    const std::optional<HostUser> user = userNamed(board->user);
    const std::string whose = ", the user of " + board->unit + " (" + board->conf.string() + ")";
    if (!user) {
      chosen.problems.push_back("the user " + board->user + " of " + board->unit +
                                " does not exist: the service cannot run");
    } else if (root || user->uid == caller.uid) {
      chosen.user = user;
      chosen.notes.push_back("checked for " + user->name + whose);
      return chosen;
    } else {
      // The user stays empty here, so the check still runs, with the caller's rights.
      chosen.notes.push_back("checked for " + caller.name + ", not for " + user->name + whose +
                             ": run glimber --check as root to check for that user");
      return chosen;
    }
  }
  if (!root) return chosen;
  struct stat st {};
  if (::stat(installation->c_str(), &st) != 0) return chosen;  // the check names the problem
  const HostUser owner = userWithId(st.st_uid, st.st_gid);
  std::filesystem::path shown = std::filesystem::absolute(*installation).lexically_normal();
  // A trailing slash survives normalising and leaves an empty file name: "/srv/glimber/" is shown
  // as "/srv/glimber", while "/" stays as it is.
  if (!shown.has_filename() && shown != shown.root_path()) shown = shown.parent_path();
  const std::string directory = shown.string();
  chosen.user = owner;
  if (owner.uid == 0) {
    chosen.notes.push_back("checked for root, the owner of " + directory +
                           ", who may write any file: name the user of the nightly run with "
                           "--user=NAME");
  } else {
    chosen.notes.push_back("checked for " + owner.name + ", the owner of " + directory);
  }
  return chosen;
}

}  // namespace glim
