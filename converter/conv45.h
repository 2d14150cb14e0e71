#pragma once

#include <ostream>

#include "base/environment.h"
#include "console/console.h"

namespace glim {

// The whole converter run on `console`: reads the version-4 GLIMBER.CFG of the installation
// directory (GLM in `env`), writes it back as version 5 and shows the result, or one of the two
// failure reports, for 5 seconds. Returns the exit status: 0 after a conversion, 1 after a report.
// `failures`, when given, also receives a failure as one line "conv45: ...", for a script that
// reads standard error.
int runConv45(Console& console, const Environment& env, std::ostream* failures = nullptr);

}  // namespace glim
