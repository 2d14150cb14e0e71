#pragma once

#include <string>
#include <vector>

#include "base/environment.h"

namespace glim {

// Everything that would make tonight's run from `installDir` fail or look wrong, one line each;
// empty when there is nothing. Writes nothing. `warnings`, when given, receives what the
// messages hold that callers will not see as it was meant (messageWarnings): no problem.
std::vector<std::string> checkInstallation(const std::string& installDir, const DriveMap& drives,
                                           std::vector<std::string>* warnings = nullptr);

// A DOS file name: one to eight characters, optionally a dot and one to three more, none of
// them a blank or a character DOS refuses in names.
bool isShortFileName(const std::string& name);

}  // namespace glim
