#pragma once

#include <filesystem>
#include <string>

namespace glim {

// Runs `command` through /bin/sh -c with `argument` as its first argument ("$1"), so that a
// command of several words works ("code --wait"), and waits for it. The child shares the
// terminal. Returns its exit status, or 128 plus the signal that ended it; raises RunTimeError
// when it cannot be started.
int runShellCommand(const std::string& command, const std::filesystem::path& argument);

// Whether `name` is a program on the host's PATH (`path`, as main() read it).
bool programExists(const std::string& name, const std::string& path);

}  // namespace glim
