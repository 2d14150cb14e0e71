#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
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
  // What main() read from the environment: GLM, the drives, NO_COLOR, TMPDIR, the operator's
  // editor (VISUAL, EDITOR) and PATH (where --edit looks for sensible-editor).
  Environment environment = {};
  // Whether standard input is a terminal: --add then says how to end the message, and --edit
  // may ask on it.
  bool inIsTerminal = false;
  // Where --check finds the packaged service's boards and units.
  ServicePlaces service = {};
  // --dry-run: every check and refusal, the report as "would ...", nothing changed.
  bool dryRun = false;
  // Set by a command once its change is in place, in its report's words: when standard output
  // then fails, standard error says what was made.
  std::string change = "";
};

// The exit statuses of glimber.
inline constexpr int kDoneStatus = 0;
inline constexpr int kNothingChangedStatus = 1;
// 2: a usage error (kUsageStatus); 3: done, but standard output failed
// (kOutputFailedAfterChangeStatus).
// Partly done: a put-back failed; the report names each file that is new and each that is old.
inline constexpr int kPartlyDoneStatus = 4;

// One line on standard error, glimber's name in front: "glimber: <line>". The line is written as
// given: a caller makes a name from outside printable first.
void reportLine(GlimberIo& io, std::string_view line);

// Inside a catch block: reports the exception being handled as glimber's one line on `err`, in
// glimber's own words, never a library's text. Returns 1, the status of a problem with the files
// (4 for a change left partly done).
int reportFailure(GlimberIo& io);

}  // namespace glim
