#pragma once

#include <map>
#include <optional>
#include <string>

namespace glim {

// The host directory of each DOS drive letter (upper case) that GLM_DRIVE_<letter> names.
using DriveMap = std::map<char, std::string>;

// What the programs take from their environment. Each main() reads it once (readEnvironment)
// and passes it down as a value; nothing below main() looks at the environment itself.
struct Environment {
  // GLM, the installation directory: unset and empty both mean the current directory.
  std::optional<std::string> glm;
  // GLM_DRIVE_A .. GLM_DRIVE_Z, those set and not empty.
  DriveMap drives;
  // TERM, and ESCDELAY (the Esc delay in ms) as written.
  std::optional<std::string> term;
  std::optional<std::string> escDelay;
  // NO_COLOR set and not empty.
  bool noColour = false;
  // The operator's text editor: VISUAL, then EDITOR.
  std::optional<std::string> visual;
  std::optional<std::string> editor;
  // The locale's request when setlocale cannot say: LC_ALL, LC_CTYPE, LANG.
  std::optional<std::string> lcAll;
  std::optional<std::string> lcCtype;
  std::optional<std::string> lang;
  // TMPDIR, where scratch files go.
  std::optional<std::string> tmpDir;
  // PATH, where glimber --edit looks for sensible-editor.
  std::optional<std::string> path;
};

// The process's environment now. Called by the programs' main()s only.
Environment readEnvironment();

}  // namespace glim
