/*
 * Finds the paths a board writes that its systemd unit keeps read-only, and words the advice for
 * each. unitSandboxNotes looks up the board that names the installation, gathers its GLM, drive
 * directories and destination as host paths, and passes them with the unit's writable places to
 * sandboxNotes. The comparison is purely textual, so both sides go through asMounted first.
 */
#include "generator/sandbox_notes.h"

#include <algorithm>
#include <optional>
#include <system_error>

#include "base/cp437.h"
#include "base/run_time_error.h"
#include "files/host_path.h"
#include "generator/service_unit.h"
#include "store/installation_files.h"

namespace glim {
namespace {

// As the unit's mounts see a path: links followed, letter case as on the disk.
std::filesystem::path asMounted(const std::filesystem::path& path) {
  // weakly_canonical accepts a path whose last parts do not exist yet; on another error the path
  // is only tidied as text.
  std::error_code ec;
  std::filesystem::path real = std::filesystem::weakly_canonical(resolveLetterCase(path), ec);
  return ec ? path.lexically_normal() : real;
}

}  // namespace

bool isWritableUnder(const std::filesystem::path& path,
                     const std::vector<std::filesystem::path>& writable) {
  return std::any_of(writable.begin(), writable.end(), [&](const std::filesystem::path& place) {
    // From /srv/bbs, /srv/bbs/glm is "glm" and /srv/bbs itself is ".", but /srv/other is
    // "../other" and so lies outside.
    const std::filesystem::path relative = path.lexically_relative(place);
    return !relative.empty() && *relative.begin() != "..";
  });
}

std::vector<std::string> sandboxNotes(const std::filesystem::path& conf,
                                      const std::vector<BoardPath>& paths,
                                      const std::vector<std::filesystem::path>& writable) {
  const std::string unit = "glimber@" + conf.stem().string();
  std::string places;
  for (const std::filesystem::path& place : writable) {
    places += (places.empty() ? "" : " ") + place.string();
  }
  std::vector<std::string> notes;
  for (const BoardPath& board : paths) {
    if (isWritableUnder(board.path, writable)) continue;
    const std::string where = board.path.string();
    // ProtectHome= covers these three places, and ReadWritePaths= alone does not bring back a
    // directory it hides.
    const bool home = isWritableUnder(board.path, {"/home", "/root", "/run/user"});
    notes.push_back(conf.string() + ": " + board.what + " " + where + " lies outside " +
                    (places.empty() ? "every path" : places) + ", which " + unit +
                    ".service may write: add ReadWritePaths=" + where +
                    (home ? " with ProtectHome=tmpfs and BindPaths=" + where : "") +
                    " in a drop-in (systemctl edit " + unit + ")");
  }
  return notes;
}

std::vector<std::string> unitSandboxNotes(const std::string& installDir, const DriveMap& drives,
                                          const ServicePlaces& places) {
  std::filesystem::path installation;
  try {
    installation = installDir.empty() ? std::filesystem::path(".") : toHostPath(installDir, drives);
  } catch (const RunTimeError&) {
    return {};  // the check says what is wrong with GLM
  }
  const std::optional<ServiceBoard> board = boardNaming(installation, places);
  // Without ProtectSystem=strict there is nothing to note.
  if (!board || !board->readOnlySystem) return {};
  const auto glm = board->environment.find("GLM");
  if (glm == board->environment.end()) return {};
  const std::optional<std::filesystem::path> glmHost =
      unitHostPath(glm->second, board->environment);
  if (!glmHost) return {};
  std::vector<BoardPath> paths = {{"GLM", asMounted(*glmHost)}};
  for (const auto& [key, value] : board->environment) {
    // Ten characters of prefix and one drive letter make 11.
    if (key.size() == 11 && key.starts_with("GLM_DRIVE_") && !value.empty()) {
      // An absolute value replaces the "/", a relative one is taken from the root.
      paths.push_back({key, asMounted(std::filesystem::path("/") / value)});
    }
  }
  try {
    // The name is joined without a separator, so installDir must be empty or end in one.
    const std::string destination =
        readGlimberConfig(installDir + "GLIMBER.CFG", drives).destinationPath;
    if (!destination.empty()) {
      if (const auto host = unitHostPath(cp437ToUtf8(destination), board->environment)) {
        paths.push_back({"the destination", asMounted(*host)});
      }
    }
  } catch (const GlimberFailure&) {
    // The check reports the configuration; GLM and the drives are still looked at.
  }
  std::vector<std::filesystem::path> writable;
  for (const std::filesystem::path& path : board->writablePaths)
    writable.push_back(asMounted(path));
  return sandboxNotes(board->conf, paths, writable);
}

}  // namespace glim
