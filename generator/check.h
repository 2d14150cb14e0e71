#pragma once

#include <string>
#include <vector>

namespace glim {

// Everything that would make tonight's run from `installDir` fail or look wrong, one line each;
// empty when there is nothing. Writes nothing.
std::vector<std::string> checkInstallation(const std::string& installDir);

// A DOS file name: one to eight characters, optionally a dot and one to three more, none of
// them a blank or a character DOS refuses in names.
bool isShortFileName(const std::string& name);

}  // namespace glim
