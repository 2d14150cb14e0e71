#pragma once

#include <string>
#include <vector>

#include "store/glimber_io.h"

namespace glim {

// glimber with its arguments (without the program name). Returns the exit status: 0 done,
// 1 a problem with the files (one line on `err`, nothing changed), 2 a usage error.
int runGlimber(const std::vector<std::string>& args, GlimberIo& io);

}  // namespace glim
