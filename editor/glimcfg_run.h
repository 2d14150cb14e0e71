#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/environment.h"
#include "console/console.h"
#include "files/file_ops.h"

namespace glim {

struct EditorRunOptions {
  std::string commandLine;                  // the arguments joined by spaces
  std::optional<std::uint32_t> randomSeed;  // tests fix it; otherwise the clock
  FileOps* files = nullptr;                 // nullptr: the host's
  Environment environment;                  // as main() read it
};

// The whole editor run on a console: start-up, the command loop and the three ends. Returns the
// exit status (0 after quitting or the exit command, non-zero after an error report).
// A scripted console's ScriptExhausted passes through, so tests stop at any key wait.
int runGlimcfg(Console& console, const EditorRunOptions& options);

}  // namespace glim
