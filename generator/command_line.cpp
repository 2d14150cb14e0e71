#include "generator/command_line.h"

#include <getopt.h>

#include <cstdlib>
#include <cstring>

#include "base/program_texts.h"

namespace glim {

const char* const kGlimberHelp =
    "Usage: glimber [OPTION]...\n"
    "Write tonight's bulletin from GLIMBER.CFG and the message database in the\n"
    "installation directory named by GLM, or keep the database from the shell.\n"
    "\n"
    "With no option, write the next message into the colour and the mono bulletin.\n"
    "      --message=N        write message N; the next message stays as it is\n"
    "      --show[=N]         print the framed message (default: the next one)\n"
    "      --cat              print the bulletin as the last run wrote it\n"
    "      --check            list what would make tonight's run fail or look wrong\n"
    "      --user=NAME        with --check: check for this user (default: the\n"
    "                         service's user or, for root, the directory's owner)\n"
    "      --init             make a new installation in GLM's directory\n"
    "      --list             print each message's number and first line\n"
    "      --add [FILE]       add one message from FILE (default: standard input)\n"
    "      --import FILE...   add every message of each FILE (fortune or @@ text)\n"
    "      --replace          with --import: the imported messages replace all\n"
    "      --encoding=ENC     with --add or --import: the text is utf-8 or cp437\n"
    "                         (default: guessed from the bytes)\n"
    "      --export           write every message to standard output as UTF-8\n"
    "      --remove=N         take message N out and renumber the rest\n"
    "      --color[=WHEN]     colour --show, --list and --cat: always, never or auto\n"
    "                         (default: auto, a terminal without NO_COLOR)\n"
    "  -h, --help             show this help and exit\n"
    "  -V, --version          show the version and exit\n"
    "\n"
    "Exit status: 0 done, 1 a problem with the files (nothing changed),\n"
    "2 a usage error.\n"
    "See glimber(1).\n";

namespace {

// The vals of the long options; a short option is its own character.
enum : int {
  kMessage = 256,
  kShow,
  kCat,
  kCheck,
  kUser,
  kInit,
  kList,
  kAdd,
  kImport,
  kReplace,
  kEncoding,
  kExport,
  kRemove,
  kColor,
  kHelp,
  kVersion,
};

const option kOptions[] = {
    {"message", required_argument, nullptr, kMessage},
    {"show", optional_argument, nullptr, kShow},
    {"cat", no_argument, nullptr, kCat},
    {"check", no_argument, nullptr, kCheck},
    {"user", required_argument, nullptr, kUser},
    {"init", no_argument, nullptr, kInit},
    {"list", no_argument, nullptr, kList},
    {"add", optional_argument, nullptr, kAdd},
    {"import", optional_argument, nullptr, kImport},
    {"replace", no_argument, nullptr, kReplace},
    {"encoding", required_argument, nullptr, kEncoding},
    {"export", no_argument, nullptr, kExport},
    {"remove", required_argument, nullptr, kRemove},
    {"color", optional_argument, nullptr, kColor},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

const char* optionName(Mode mode) {
  switch (mode) {
    case Mode::Message:
      return "--message";
    case Mode::Show:
      return "--show";
    case Mode::Cat:
      return "--cat";
    case Mode::Check:
      return "--check";
    case Mode::Init:
      return "--init";
    case Mode::List:
      return "--list";
    case Mode::Add:
      return "--add";
    case Mode::Import:
      return "--import";
    case Mode::Export:
      return "--export";
    case Mode::Remove:
      return "--remove";
    default:
      return "";
  }
}

// A message number: 1 to 9999, digits only.
std::optional<int> messageNumber(const std::string& text) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < 1) return std::nullopt;
  return value;
}

bool allDigits(const char* text) {
  return *text != '\0' && std::strspn(text, "0123456789") == std::strlen(text);
}

std::string invalidArgument(const std::string& value, const char* option) {
  return "invalid argument '" + value + "' for '" + option + "'";
}

class Parser {
 public:
  explicit Parser(const std::vector<std::string>& args) : words_(args) {
    argv_.push_back(program_.data());
    for (std::string& word : words_) argv_.push_back(word.data());
    argv_.push_back(nullptr);
  }

  std::variant<CommandLine, UsageProblem> parse() {
    const int argc = static_cast<int>(argv_.size()) - 1;
    opterr = 0;
    optind = 0;  // a full restart, as the tests parse many times
    bool replaceSeen = false;
    bool encodingSeen = false;
    bool colourSeen = false;
    int c;
    while ((c = getopt_long(argc, argv_.data(), ":hV", kOptions, nullptr)) != -1) {
      switch (c) {
        case 'h':
        case kHelp:
          return only(Mode::Help);
        case 'V':
        case kVersion:
          return only(Mode::Version);
        case kMessage:
        case kRemove: {
          const char* name = c == kMessage ? "--message" : "--remove";
          if (!takeMode(c == kMessage ? Mode::Message : Mode::Remove)) return problem_;
          line_.message = messageNumber(optarg);
          if (!line_.message) return UsageProblem{invalidArgument(optarg, name)};
          break;
        }
        case kShow: {
          if (!takeMode(Mode::Show)) return problem_;
          // "--show 3" as well as "--show=3": a number right after it is its N.
          const char* number = optarg;
          if (number == nullptr && optind < argc && allDigits(argv_[optind])) {
            number = argv_[optind++];
          }
          if (number != nullptr) {
            line_.message = messageNumber(number);
            if (!line_.message) return UsageProblem{invalidArgument(number, "--show")};
          }
          break;
        }
        case kAdd: {
          if (!takeMode(Mode::Add)) return problem_;
          const char* file = optarg;
          if (file == nullptr && optind < argc && isOperand(argv_[optind])) {
            file = argv_[optind++];
          }
          if (file != nullptr) line_.addFile = file;
          break;
        }
        case kImport:
          if (!takeMode(Mode::Import)) return problem_;
          if (optarg != nullptr) line_.importFiles.push_back(optarg);
          break;
        case kCat:
        case kCheck:
        case kInit:
        case kList:
        case kExport: {
          const Mode mode = c == kCat     ? Mode::Cat
                            : c == kCheck ? Mode::Check
                            : c == kInit  ? Mode::Init
                            : c == kList  ? Mode::List
                                          : Mode::Export;
          if (!takeMode(mode)) return problem_;
          break;
        }
        case kUser:
          if (*optarg == '\0') return UsageProblem{invalidArgument(optarg, "--user")};
          line_.user = optarg;
          break;
        case kReplace:
          line_.replace = true;
          replaceSeen = true;
          break;
        case kEncoding: {
          encodingSeen = true;
          const std::string value = optarg;
          if (value == "utf-8" || value == "utf8" || value == "UTF-8") {
            line_.encoding = InputEncoding::Utf8;
          } else if (value == "cp437" || value == "CP437") {
            line_.encoding = InputEncoding::Cp437;
          } else {
            return UsageProblem{invalidArgument(value, "--encoding") +
                                " (valid: 'utf-8', 'cp437')"};
          }
          break;
        }
        case kColor: {
          colourSeen = true;
          const std::string value = optarg == nullptr ? "always" : optarg;
          if (value == "auto") {
            line_.colour = ColourWhen::Auto;
          } else if (value == "always") {
            line_.colour = ColourWhen::Always;
          } else if (value == "never") {
            line_.colour = ColourWhen::Never;
          } else {
            return UsageProblem{invalidArgument(value, "--color") +
                                " (valid: 'auto', 'always', 'never')"};
          }
          break;
        }
        default:
          return UsageProblem{getoptProblem(c, argv_.data(), kOptions)};
      }
    }

    // What getopt_long left behind are the operands, in order.
    for (int i = optind; i < argc; ++i) {
      const std::string operand = argv_[i];
      if (line_.mode == Mode::Import) {
        line_.importFiles.push_back(operand);
      } else if (line_.mode == Mode::Add && !line_.addFile) {
        line_.addFile = operand;
      } else {
        return UsageProblem{"extra operand '" + operand + "'"};
      }
    }
    if (line_.mode == Mode::Import && line_.importFiles.empty()) {
      return UsageProblem{"option '--import' requires an argument"};
    }
    if (line_.addFile == "-") line_.addFile.reset();
    if (replaceSeen && line_.mode != Mode::Import) {
      return UsageProblem{"option '--replace' is only for '--import'"};
    }
    if (encodingSeen && line_.mode != Mode::Add && line_.mode != Mode::Import) {
      return UsageProblem{"option '--encoding' is only for '--add' or '--import'"};
    }
    if (colourSeen && line_.mode != Mode::Show && line_.mode != Mode::List &&
        line_.mode != Mode::Cat) {
      return UsageProblem{"option '--color' is only for '--show', '--list' or '--cat'"};
    }
    if (line_.user && line_.mode != Mode::Check) {
      return UsageProblem{"option '--user' is only for '--check'"};
    }
    return line_;
  }

 private:
  // A word that getopt_long will leave as an operand: "-" (standard input) or no option.
  static bool isOperand(const char* word) { return word[0] != '-' || std::strcmp(word, "-") == 0; }

  static CommandLine only(Mode mode) {
    CommandLine line;
    line.mode = mode;
    return line;
  }

  bool takeMode(Mode mode) {
    if (line_.mode != Mode::Tonight && line_.mode != mode) {
      problem_ = UsageProblem{std::string("options '") + optionName(line_.mode) + "' and '" +
                              optionName(mode) + "' cannot be used together"};
      return false;
    }
    line_.mode = mode;
    return true;
  }

  std::string program_ = "glimber";
  std::vector<std::string> words_;
  std::vector<char*> argv_;
  CommandLine line_;
  UsageProblem problem_;
};

}  // namespace

std::variant<CommandLine, UsageProblem> parseCommandLine(const std::vector<std::string>& args) {
  return Parser(args).parse();
}

bool colourWanted(ColourWhen when, bool outIsTerminal) {
  if (when != ColourWhen::Auto) return when == ColourWhen::Always;
  const char* noColour = std::getenv("NO_COLOR");
  return outIsTerminal && (noColour == nullptr || *noColour == '\0');
}

}  // namespace glim
