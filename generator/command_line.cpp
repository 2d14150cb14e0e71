/*
 * Turns the words of the command line into one CommandLine, or into the first UsageProblem met,
 * and prints nothing itself. Parser walks the words once: short options are read letter by letter,
 * long ones are looked up in kOptions and handed to apply, which fills line_, and operands are put
 * aside. When the words run out, finish gives the operands to the chosen mode and checks the rules
 * that depend on it, since a modifier may stand before its mode. Help and version cut this short
 * and skip finish. The state lives in a Parser made for one call, so nothing carries over to the
 * next.
 */
#include "generator/command_line.h"

#include <cstddef>
#include <string_view>

namespace glim {

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be visible in this file alone.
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
    "      --edit=N           edit message N in $VISUAL or $EDITOR\n"
    "      --undo             put back the database and the next message as before\n"
    "                         the last change (again: undo the undo)\n"
    "  -n, --dry-run          with a run or a change: check, report, change nothing\n"
    "      --color[=WHEN]     colour --show, --list and --cat: always, never or auto\n"
    "                         (default: auto, a terminal without NO_COLOR)\n"
    "  -h, --help             show this help and exit\n"
    "  -V, --version          show the version and exit\n"
    "\n"
    "Exit status: 0 done, 1 a problem with the files (nothing changed),\n"
    "2 a usage error, 3 done but standard output failed, 4 partly done.\n"
    "See glimber(1).\n";

namespace {

// glimber's long options and what each takes. The short options are -h, -V and -n.
enum class Takes { Nothing, Value, OptionalValue };

// Kept apart from Mode because some options, such as --user or --color, only modify a mode. The
// switch in apply decides what each one does.
enum class Id {
  Message,
  Show,
  Cat,
  Check,
  User,
  Init,
  List,
  Add,
  Import,
  Replace,
  Encoding,
  Export,
  Remove,
  Edit,
  Undo,
  DryRun,
  Color,
  Help,
  Version,
};

// The name is without its dashes, as findLongOption compares it after longOption has cut them off.
struct LongOption {
  const char* name;
  Takes takes;
  Id id;
};

// Abbreviations are worked out from this table, so a new name can make a beginning ambiguous that
// was unique before. The order shows only in the ambiguity message: "--re" lists --replace, then
// --remove. --import is OptionalValue because its files may also come as operands; finish refuses
// it when there are none at all.
constexpr LongOption kOptions[] = {
    {"message", Takes::Value, Id::Message},
    {"show", Takes::OptionalValue, Id::Show},
    {"cat", Takes::Nothing, Id::Cat},
    {"check", Takes::Nothing, Id::Check},
    {"user", Takes::Value, Id::User},
    {"init", Takes::Nothing, Id::Init},
    {"list", Takes::Nothing, Id::List},
    {"add", Takes::OptionalValue, Id::Add},
    {"import", Takes::OptionalValue, Id::Import},
    {"replace", Takes::Nothing, Id::Replace},
    {"encoding", Takes::Value, Id::Encoding},
    {"export", Takes::Nothing, Id::Export},
    {"remove", Takes::Value, Id::Remove},
    {"edit", Takes::Value, Id::Edit},
    {"undo", Takes::Nothing, Id::Undo},
    {"dry-run", Takes::Nothing, Id::DryRun},
    {"color", Takes::OptionalValue, Id::Color},
    {"help", Takes::Nothing, Id::Help},
    {"version", Takes::Nothing, Id::Version},
};

// The option as the user would type it, for problem texts. Tonight, Help and Version give an empty
// string, but takeMode and numberedMode never ask for those.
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
    case Mode::Edit:
      return "--edit";
    case Mode::Undo:
      return "--undo";
    default:
      return "";
  }
}

// A message number: 1 to 9999, digits only.
std::optional<int> messageNumber(const std::string& text) {
  // The length is checked before the loop, so value stays at 9999 or below and cannot overflow.
  // Leading zeros count towards the four digits: "0003" is 3, "00003" is refused.
  if (text.empty() || text.size() > 4) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  // "0" and "0000" pass the digit test and are stopped here.
  if (value < 1) return std::nullopt;
  return value;
}

// Wider than messageNumber on purpose of any length: "--show 12345" takes the word as its number
// and reports an invalid argument, where a stricter test would leave it behind as an extra
// operand.
bool allDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// A word that is no option: "-" (standard input) or one that does not begin with "-".
bool isOperand(const std::string& word) { return word.empty() || word[0] != '-' || word == "-"; }

std::string invalidArgument(const std::string& value, const char* option) {
  return "invalid argument '" + value + "' for '" + option + "'";
}

// The long option that `name` names: itself, or the one option it is a beginning of. Otherwise
// the problem, in getopt_long's words.
std::variant<const LongOption*, UsageProblem> findLongOption(const std::string& name,
                                                             const std::string& word) {
  std::vector<const LongOption*> matches;
  for (const LongOption& option : kOptions) {
    // An exact name wins at once, even if it were also the beginning of a longer one.
    if (name == option.name) return &option;
    // "--ed" finds only edit, while "--e" finds encoding, export and edit. A name longer than the
    // option's never matches, since substr stops at the option's end: "show" is not "shows".
    if (std::string_view(option.name).substr(0, name.size()) == name) matches.push_back(&option);
  }
  if (matches.size() == 1) return matches.front();
  // Here the whole word is shown, with any "=value"; the ambiguity message below shows only the
  // name.
  if (matches.empty()) return UsageProblem{"unrecognized option '" + word + "'"};
  std::string text = "option '--" + name + "' is ambiguous; possibilities:";
  for (const LongOption* option : matches) text += std::string(" '--") + option->name + "'";
  return UsageProblem{text};
}

// Reads the words as GNU getopt_long reads them (the man page's OPTIONS): options and operands
// in any order, the operands kept in order for the end; a long option by any unique beginning;
// a value after "=" or, for an option that needs one, as the next word; an optional value only
// after "=", except the N of --show and the FILE of --add, which may be the next word; "--"
// ends the options. The first problem met is the one reported.
class Parser {
 public:
  // Keeps a reference, so the vector must outlive the parser.
  explicit Parser(const std::vector<std::string>& args) : args_(args) {}

  std::variant<CommandLine, UsageProblem> parse() {
    std::vector<std::string> operands;
    // next_ is shared with the option readers: one that takes the following word as its value
    // moves next_ past it, so this loop does not see that word again.
    while (next_ < args_.size()) {
      const std::string& word = args_[next_++];
      if (word == "--") {
        // next_ already stands after "--", so the rest become operands even when they begin with
        // "-": "--add -- -x" adds the file "-x".
        operands.insert(operands.end(), args_.begin() + static_cast<std::ptrdiff_t>(next_),
                        args_.end());
        break;
      }
      if (isOperand(word)) {
        operands.push_back(word);
        continue;
      }
      // word[1] exists, because isOperand has already claimed the empty word and the lone "-".
      std::optional<Outcome> outcome = word[1] == '-' ? longOption(word) : shortOption(word);
      // An outcome ends the reading without finish, so "--replace --help" shows the help although
      // --replace without --import is otherwise refused.
      if (outcome) return *outcome;
    }
    return finish(operands);
  }

 private:
  using Outcome = std::variant<CommandLine, UsageProblem>;

  // A word of short options, read in turn: -h and -V end the reading, -n goes on. Nothing when
  // the reading goes on.
  std::optional<Outcome> shortOption(const std::string& word) {
    // Letters can be joined: "-nh" notes the dry run and then returns the help, and "-nx" is
    // refused for its x.
    for (std::size_t i = 1; i < word.size(); ++i) {
      const char c = word[i];
      if (c == 'h') return only(Mode::Help);
      if (c == 'V') return only(Mode::Version);
      if (c != 'n') return UsageProblem{std::string("invalid option -- '") + c + "'"};
      line_.dryRun = true;
    }
    return std::nullopt;
  }

  // "--name" or "--name=value". Nothing when the reading goes on.
  std::optional<Outcome> longOption(const std::string& word) {
    // The first "=" splits the word, so a value may hold more of them: "--user=a=b" gives "a=b".
    const std::size_t equals = word.find('=');
    // The name begins after the two dashes. In "--show=3" the "=" is at 6, which leaves 4
    // characters; without "=", npos takes everything to the end.
    const std::string name = word.substr(2, equals == std::string::npos ? equals : equals - 2);
    const auto found = findLongOption(name, word);
    if (const auto* problem = std::get_if<UsageProblem>(&found)) return *problem;
    const LongOption& option = *std::get<const LongOption*>(found);
    // Problems show the full name even when the user typed an abbreviation.
    const std::string shown = std::string("'--") + option.name + "'";
    std::optional<std::string> value;
    // "--user=" gives a value that is present but empty, which is not the same as no value.
    if (equals != std::string::npos) value = word.substr(equals + 1);
    switch (option.takes) {
      case Takes::Nothing:
        if (value) return UsageProblem{"option " + shown + " doesn't allow an argument"};
        break;
      case Takes::Value:
        // The next word is taken whatever it looks like, as getopt_long does: "--user --list"
        // makes "--list" the user's name.
        if (!value) {
          if (next_ == args_.size())
            return UsageProblem{"option " + shown + " requires an argument"};
          value = args_[next_++];
        }
        break;
      case Takes::OptionalValue:
        // A missing value stays missing here; show and the Add case look at the next word
        // themselves, the other options do not.
        break;
    }
    return apply(option.id, value);
  }

  // The word after the option when it passes `fits`, taken as the option's value.
  template <class Fits>
  std::optional<std::string> nextWordIf(const std::optional<std::string>& value, Fits fits) {
    // A value given after "=" wins, and a word that does not fit stays unread for the main loop,
    // which takes it as an option or an operand.
    if (value || next_ == args_.size() || !fits(args_[next_])) return value;
    return args_[next_++];
  }

  // --message, --remove or --edit: the mode and its message number.
  std::optional<Outcome> numberedMode(Mode mode, const std::string& value) {
    // The mode is claimed before the number is read, so "--edit=1 --remove=x" reports the conflict
    // and not the bad number.
    if (!takeMode(mode)) return problem_;
    // Leaving with success means message is set; runGlimber relies on that when it dereferences it
    // for --remove and --edit. If the option is repeated, the last number stands.
    line_.message = messageNumber(value);
    if (!line_.message) return UsageProblem{invalidArgument(value, optionName(mode))};
    return std::nullopt;
  }

  // --show and its N: "--show 3" as well as "--show=3", a number right after it is its N.
  std::optional<Outcome> show(const std::optional<std::string>& value) {
    if (!takeMode(Mode::Show)) return problem_;
    // In "--show x" the word is not a number, so it stays an operand and finish refuses it.
    // "--show=" does reach messageNumber, as an empty text, and is an invalid argument.
    const std::optional<std::string> number =
        nextWordIf(value, [](const std::string& word) { return allDigits(word); });
    if (number) {
      line_.message = messageNumber(*number);
      if (!line_.message) return UsageProblem{invalidArgument(*number, "--show")};
    }
    return std::nullopt;
  }

  // --color[=WHEN]: always without a WHEN.
  std::optional<Outcome> colour(const std::optional<std::string>& value) {
    // Auto is also the default of line_.colour, so the value alone cannot tell that "--color=auto"
    // was given; finish needs to know, to refuse it with other modes.
    colourSeen_ = true;
    const std::string when = value.value_or("always");
    if (when == "auto") {
      line_.colour = ColourWhen::Auto;
    } else if (when == "always") {
      line_.colour = ColourWhen::Always;
    } else if (when == "never") {
      line_.colour = ColourWhen::Never;
    } else {
      return UsageProblem{invalidArgument(when, "--color") + " (valid: 'auto', 'always', 'never')"};
    }
    return std::nullopt;
  }

  // The mode of an option that names one and takes no value, or a message number.
  static Mode modeOf(Id id) {
    switch (id) {
      case Id::Message:
        return Mode::Message;
      case Id::Remove:
        return Mode::Remove;
      case Id::Edit:
        return Mode::Edit;
      case Id::Cat:
        return Mode::Cat;
      case Id::Check:
        return Mode::Check;
      case Id::Init:
        return Mode::Init;
      case Id::List:
        return Mode::List;
      case Id::Export:
        return Mode::Export;
      // Undo is the one mode option that apply sends here without a case of its own. A new mode
      // option needs its own case, or it would be read as --undo.
      default:
        return Mode::Undo;
    }
  }

  // longOption has already enforced what each option takes, so value is present for the
  // Takes::Value options and can be dereferenced, and is empty for the Takes::Nothing ones.
  std::optional<Outcome> apply(Id id, const std::optional<std::string>& value) {
    switch (id) {
      case Id::Help:
        return only(Mode::Help);
      case Id::Version:
        return only(Mode::Version);
      case Id::Message:
      case Id::Remove:
      case Id::Edit:
        return numberedMode(modeOf(id), *value);
      case Id::Show:
        return show(value);
      case Id::Add: {
        if (!takeMode(Mode::Add)) return problem_;
        // isOperand lets "-" through, so "--add -" stores it here and finish turns it into
        // standard input. An option after --add is left for the main loop.
        if (auto file = nextWordIf(value, isOperand)) line_.addFile = *file;
        break;
      }
      case Id::Import:
        if (!takeMode(Mode::Import)) return problem_;
        // Only a file after "=" is stored now; the others arrive as operands in finish.
        // "--import=a b --import=c" therefore gives a, c, b.
        if (value) line_.importFiles.push_back(*value);
        break;
      case Id::Cat:
      case Id::Check:
      case Id::Init:
      case Id::List:
      case Id::Export:
      case Id::Undo:
        if (!takeMode(modeOf(id))) return problem_;
        break;
      case Id::User:
        if (value->empty()) return UsageProblem{invalidArgument(*value, "--user")};
        line_.user = *value;
        break;
      case Id::DryRun:
        line_.dryRun = true;
        break;
      case Id::Replace:
        line_.replace = true;
        replaceSeen_ = true;
        break;
      case Id::Encoding:
        encodingSeen_ = true;
        if (*value == "utf-8" || *value == "utf8" || *value == "UTF-8") {
          line_.encoding = InputEncoding::Utf8;
        } else if (*value == "cp437" || *value == "CP437") {
          line_.encoding = InputEncoding::Cp437;
        } else {
          return UsageProblem{invalidArgument(*value, "--encoding") + " (valid: 'utf-8', 'cp437')"};
        }
        break;
      case Id::Color:
        return colour(value);
    }
    return std::nullopt;
  }

  // The operands, in order, and the rules that need the whole line.
  Outcome finish(const std::vector<std::string>& operands) {
    // The mode is final only now, so "file --import" works as well as "--import file". An extra
    // operand is reported before any misplaced modifier.
    for (const std::string& operand : operands) {
      if (line_.mode == Mode::Import) {
        line_.importFiles.push_back(operand);
      } else if (line_.mode == Mode::Add && !line_.addFile) {
        line_.addFile = operand;
      } else {
        return UsageProblem{"extra operand '" + operand + "'"};
      }
    }
    // Checked after the operands are added, since a file from either place is enough.
    if (line_.mode == Mode::Import && line_.importFiles.empty()) {
      return UsageProblem{"option '--import' requires an argument"};
    }
    // Done after the loop, because until then "-" must count as a file given: in "--add - x" the x
    // is an extra operand, and with an earlier reset it would become the file.
    if (line_.addFile == "-") line_.addFile.reset();
    if (replaceSeen_ && line_.mode != Mode::Import) {
      return UsageProblem{"option '--replace' is only for '--import'"};
    }
    if (encodingSeen_ && line_.mode != Mode::Add && line_.mode != Mode::Import) {
      return UsageProblem{"option '--encoding' is only for '--add' or '--import'"};
    }
    // With no mode option the mode is still Tonight, which counts as a change, so a bare "-n" is
    // accepted.
    if (line_.dryRun && !changes(line_.mode)) {
      return UsageProblem{
          "option '--dry-run' is only for a run, '--message', '--add', "
          "'--import', '--remove', '--edit' or '--undo'"};
    }
    if (colourSeen_ && line_.mode != Mode::Show && line_.mode != Mode::List &&
        line_.mode != Mode::Cat) {
      return UsageProblem{"option '--color' is only for '--show', '--list' or '--cat'"};
    }
    if (line_.user && line_.mode != Mode::Check) {
      return UsageProblem{"option '--user' is only for '--check'"};
    }
    return line_;
  }

  // The modes that write the bulletins or change the database: those a dry run previews.
  static bool changes(Mode mode) {
    switch (mode) {
      case Mode::Tonight:
      case Mode::Message:
      case Mode::Add:
      case Mode::Import:
      case Mode::Remove:
      case Mode::Edit:
      case Mode::Undo:
        return true;
      default:
        return false;
    }
  }

  // Starts from a fresh CommandLine, so modifiers read earlier, such as a dry run, do not reach
  // the help or version mode.
  static CommandLine only(Mode mode) {
    CommandLine line;
    line.mode = mode;
    return line;
  }

  // Claims the mode for the line. Tonight doubles as "none chosen yet", and naming the same mode
  // twice is accepted. On a conflict it returns false and leaves the text in problem_ for the
  // caller to return, with the option given first named first.
  bool takeMode(Mode mode) {
    if (line_.mode != Mode::Tonight && line_.mode != mode) {
      problem_ = UsageProblem{std::string("options '") + optionName(line_.mode) + "' and '" +
                              optionName(mode) + "' cannot be used together"};
      return false;
    }
    line_.mode = mode;
    return true;
  }

  const std::vector<std::string>& args_;
  std::size_t next_ = 0;  // the word read next
  CommandLine line_;
  // Holds a text only after takeMode has returned false.
  UsageProblem problem_;
  // These flags record that an option was given, whatever its value, until finish knows the mode.
  bool replaceSeen_ = false;
  bool encodingSeen_ = false;
  bool colourSeen_ = false;
};

}  // namespace

std::variant<CommandLine, UsageProblem> parseCommandLine(const std::vector<std::string>& args) {
  return Parser(args).parse();
}

bool colourWanted(ColourWhen when, bool outIsTerminal, const Environment& env) {
  // An explicit choice outranks both the terminal and NO_COLOR: --color=always colours even into a
  // pipe.
  if (when != ColourWhen::Auto) return when == ColourWhen::Always;
  return outIsTerminal && !env.noColour;
}

}  // namespace glim
