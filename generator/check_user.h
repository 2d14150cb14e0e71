#pragma once

#include <optional>
#include <string>
#include <vector>

#include "files/host_user.h"
#include "store/glimber_io.h"

namespace glim {

// Whose rights --check looks at the files with, and the notes and problems that choice brings.
struct CheckUser {
  std::optional<HostUser> user;  // none: the caller's own, nothing said
  std::vector<std::string> notes;
  std::vector<std::string> problems;
};

// The user of tonight's run for the installation `installDir`:
// - `named` (--user): root may name anyone, another caller only themself;
// - else the user of the packaged service's board that names this installation;
// - else, for root, the owner of the installation directory; for anyone else, the caller.
// A user named that does not exist, or another user named by someone not root, raises
// GlimberFailure.
CheckUser chooseCheckUser(const std::optional<std::string>& named, const std::string& installDir,
                          const DriveMap& drives, const ServicePlaces& places);

}  // namespace glim
