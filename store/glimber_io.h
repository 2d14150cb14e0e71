#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <ostream>
#include <vector>

#include "base/environment.h"
#include "files/file_ops.h"

namespace glim {

// Where the packaged service is configured: the boards in <etc>/glimber/*.conf, the units and
// their drop-ins in <etc>/systemd/system and the package's own unit directories.
struct ServicePlaces {
  std::filesystem::path etc = "/etc";
  std::vector<std::filesystem::path> packagedUnits = {"/usr/lib/systemd/system",
                                                      "/lib/systemd/system"};
};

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
  // Whether standard input is a terminal: --add then says how to end the message.
  bool inIsTerminal = false;
  // Where --check finds the packaged service's boards and units.
  ServicePlaces service = {};
};

// Inside a catch block: reports the exception being handled as glimber's one line on `err`, in
// glimber's own words, never a library's text. Returns 1, the status of a problem with the files.
int reportFailure(GlimberIo& io);

}  // namespace glim
