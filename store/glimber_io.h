#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>

#include "base/environment.h"
#include "files/file_ops.h"

namespace glim {

// What glimber's run and its database options share: where they report, and what tests replace.
struct GlimberIo {
  std::ostream& out;
  std::ostream& err;
  // The file layer of every replacement; tests make one step fail.
  FileOps& files = hostFileOps();
  // The random order's seed; otherwise the clock.
  std::optional<std::uint32_t> seed;
  // Where --add without FILE reads the message; null is standard input.
  std::istream* in = nullptr;
  // Whether `out` is a terminal: --color=auto colours only then.
  bool outIsTerminal = false;
  // What main() read from the environment: GLM, the drives, NO_COLOR, TMPDIR.
  Environment environment = {};
};

// Inside a catch block: reports the exception being handled as glimber's one line on `err`, in
// glimber's own words, never a library's text. Returns 1, the status of a problem with the files.
int reportFailure(GlimberIo& io);

}  // namespace glim
