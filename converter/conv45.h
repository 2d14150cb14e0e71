#pragma once

#include "base/environment.h"
#include "console/console.h"

namespace glim {

// The whole converter run on `console`: reads the version-4 GLIMBER.CFG of the installation
// directory (GLM in `env`), writes it back as version 5 and shows the result, or one of the two
// failure reports, for 5 seconds. Returns the exit status: 0 after a conversion, 1 after a report.
int runConv45(Console& console, const Environment& env);

}  // namespace glim
