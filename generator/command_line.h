#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/environment.h"
#include "store/store_commands.h"

namespace glim {

// What glimber is asked to do: one mode, with the modifiers that belong to it.
enum class Mode {
  Tonight,
  Message,
  Show,
  Cat,
  Check,
  Init,
  List,
  Add,
  Import,
  Export,
  Remove,
  Edit,
  Undo,
  Help,
  Version
};

enum class ColourWhen { Auto, Always, Never };

struct CommandLine {
  Mode mode = Mode::Tonight;
  std::optional<int> message;                     // --message N, --show N, --remove N, --edit N
  std::optional<std::string> addFile;             // --add FILE; none: standard input
  std::vector<std::string> importFiles;           // --import FILE...
  bool replace = false;                           // --replace, with --import
  InputEncoding encoding = InputEncoding::Guess;  // --encoding, with --add or --import
  std::optional<int> sample;                      // --sample N, with --import
  std::optional<std::uint64_t> seed;              // --seed S, with --sample
  bool skipRefused = false;                       // --skip-refused, with --import
  ColourWhen colour = ColourWhen::Auto;           // --color, with --show, --list or --cat
  std::optional<std::string> user;                // --user NAME, with --check
  bool dryRun = false;                            // --dry-run, with a change or a run
};

// A usage error: the problem in getopt's words, without the program name.
struct UsageProblem {
  std::string text;
};

// glimber's arguments (without the program name), read as GNU getopt_long reads them (unique
// abbreviations, --opt=value and --opt value, "--" ends the options, operands anywhere) by a
// parser of its own: no library state, no environment.
std::variant<CommandLine, UsageProblem> parseCommandLine(const std::vector<std::string>& args);

// Whether a mode that may colour standard output does: always, never, or (auto) when standard
// output is a terminal and NO_COLOR is unset or empty (as `env` says).
bool colourWanted(ColourWhen when, bool outIsTerminal, const Environment& env);

// The text of --help, 80 columns at most.
extern const char* const kGlimberHelp;

}  // namespace glim
