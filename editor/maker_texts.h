#pragma once

#include "base/version.h"

namespace glim {

// The version is the build's: a new version changes the banner.
inline constexpr const char* kProgramTitle = "GLIMBER V" GLIM_VERSION_TEXT;
// Shown after the title on the main screen and on the closing screen.
inline constexpr const char* kMakerNotice = "(C) 2026 Glimber Bulletin Works";
inline constexpr const char* kMakerContact1 = "Support BBS: Glimber Bulletin Works, node 1";
inline constexpr const char* kMakerContact2 =
    "Questions and bug reports: leave a message to the SysOp";
inline constexpr const char* kMakerContact3 = "Thank you for running GLIMBER on your board!";

}  // namespace glim
