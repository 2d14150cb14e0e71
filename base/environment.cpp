/*
 * Copies the environment variables the programs use into one Environment value, keeping an unset
 * variable (nullopt) apart from an empty one, except for the drives and NO_COLOR, where empty
 * counts as unset.
 */
#include "base/environment.h"

#include <cstdlib>

namespace glim {
namespace {

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  // std::string cannot be built from a null pointer, so an unset variable leaves here.
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

Environment readEnvironment() {
  Environment env;
  env.glm = variable("GLM");
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string name = std::string("GLM_DRIVE_") + letter;
    if (auto value = variable(name.c_str()); value && !value->empty()) env.drives[letter] = *value;
  }
  env.term = variable("TERM");
  env.escDelay = variable("ESCDELAY");
  const auto noColour = variable("NO_COLOR");
  env.noColour = noColour && !noColour->empty();
  env.visual = variable("VISUAL");
  env.editor = variable("EDITOR");
  env.lcAll = variable("LC_ALL");
  env.lcCtype = variable("LC_CTYPE");
  env.lang = variable("LANG");
  env.tmpDir = variable("TMPDIR");
  env.path = variable("PATH");
  return env;
}

}  // namespace glim
