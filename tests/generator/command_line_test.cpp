/*
 * Checks how glimber's words become a CommandLine or a UsageProblem, and what the program then
 * prints. The accepted forms go straight to parseCommandLine, which needs no installation. The
 * refused ones run the whole program against an installed fixture, so that the exact error text,
 * the status and the untouched files can be seen together. The help and version texts and the
 * choice of colour are covered at the end.
 */
#include "generator/command_line.h"

#include <gtest/gtest.h>

#include "tests/generator/glimber_fixture.h"

namespace glim {
namespace {

using Args = std::vector<std::string>;

// One row of the table below, filled by position: a row stops at the last field that differs from
// its default, and {} stands for "no value" in a field it has to pass over. So {"--remove", "7"}
// needs only the mode and 7, while a row with a colour must spell out all the fields before it.
// Reordering the fields changes the meaning of the rows.
struct Accepted {
  Args args;
  Mode mode;
  std::optional<int> message = std::nullopt;
  std::optional<std::string> addFile = std::nullopt;
  std::vector<std::string> importFiles = {};
  bool replace = false;
  // InputEncoding is more than an enum: it has a kind and a charset, and a plain kind such as
  // Guess converts to it, which keeps the rows short.
  InputEncoding encoding = InputEncoding::Guess;
  ColourWhen colour = ColourWhen::Auto;
};

// Brackets keep the word boundaries visible in a failure text: "--list" and "-n" give
// [--list][-n].
std::string joined(const Args& args) {
  std::string text;
  for (const std::string& a : args) text += "[" + a + "]";
  return text;
}

TEST(CommandLine, EachOptionAndItsArgument) {
  // A long option may be cut to any prefix that fits one option alone: --rem is --remove, though
  // --re would also fit --replace. A value may follow "=" or be the next word, except for --color,
  // where --show 4 --color means always. A lone "-" after --add leaves addFile unset, just as no
  // operand does. After "--" a word is a file even if it starts with a dash, and --help overrides
  // a mode given before it.
  const Accepted cases[] = {
      {{}, Mode::Tonight},
      {{"--message=3"}, Mode::Message, 3},
      {{"--message", "3"}, Mode::Message, 3},
      {{"--mess", "12"}, Mode::Message, 12},
      {{"--show"}, Mode::Show},
      {{"--show=2"}, Mode::Show, 2},
      {{"--show", "2"}, Mode::Show, 2},
      {{"--sh"}, Mode::Show},
      {{"--show", "--color=never"},
       Mode::Show,
       {},
       {},
       {},
       false,
       InputEncoding::Guess,
       ColourWhen::Never},
      {{"--show", "4", "--color"},
       Mode::Show,
       4,
       {},
       {},
       false,
       InputEncoding::Guess,
       ColourWhen::Always},
      {{"--check"}, Mode::Check},
      {{"--ch"}, Mode::Check},
      {{"--init"}, Mode::Init},
      {{"--list"}, Mode::List},
      {{"--list", "--color=always"},
       Mode::List,
       {},
       {},
       {},
       false,
       InputEncoding::Guess,
       ColourWhen::Always},
      {{"--add"}, Mode::Add},
      {{"--add", "-"}, Mode::Add},
      {{"--add", "note.txt"}, Mode::Add, {}, "note.txt"},
      {{"--add=note.txt"}, Mode::Add, {}, "note.txt"},
      {{"--add", "--", "-note.txt"}, Mode::Add, {}, "-note.txt"},
      {{"--add", "note.txt", "--encoding=cp437"},
       Mode::Add,
       {},
       "note.txt",
       {},
       false,
       InputEncoding::Cp437},
      {{"--import", "a.txt", "b.txt"}, Mode::Import, {}, {}, {"a.txt", "b.txt"}},
      {{"--import=a.txt", "b.txt"}, Mode::Import, {}, {}, {"a.txt", "b.txt"}},
      {{"--import", "a.txt", "--replace", "b.txt"}, Mode::Import, {}, {}, {"a.txt", "b.txt"}, true},
      {{"--import", "--encoding", "utf-8", "a.txt"},
       Mode::Import,
       {},
       {},
       {"a.txt"},
       false,
       InputEncoding::Utf8},
      {{"--import", "--", "--weird"}, Mode::Import, {}, {}, {"--weird"}},
      {{"--export"}, Mode::Export},
      {{"--remove", "7"}, Mode::Remove, 7},
      {{"--remove=7"}, Mode::Remove, 7},
      {{"--rem=7"}, Mode::Remove, 7},
      {{"-h"}, Mode::Help},
      {{"--help"}, Mode::Help},
      {{"--he"}, Mode::Help},
      {{"--check", "--help"}, Mode::Help},
      {{"-V"}, Mode::Version},
      {{"--version"}, Mode::Version},
      {{"--"}, Mode::Tonight},
  };
  for (const Accepted& c : cases) {
    const auto parsed = parseCommandLine(c.args);
    // The ASSERT leaves the test on failure, so the std::get below cannot throw. The text streamed
    // into it is evaluated only on failure, when the result holds a UsageProblem to read.
    ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed))
        << joined(c.args) << ": " << std::get<UsageProblem>(parsed).text;
    const CommandLine& line = std::get<CommandLine>(parsed);
    EXPECT_EQ(line.mode, c.mode) << joined(c.args);
    EXPECT_EQ(line.message, c.message) << joined(c.args);
    EXPECT_EQ(line.addFile, c.addFile) << joined(c.args);
    EXPECT_EQ(line.importFiles, c.importFiles) << joined(c.args);
    EXPECT_EQ(line.replace, c.replace) << joined(c.args);
    EXPECT_EQ(line.encoding, c.encoding) << joined(c.args);
    EXPECT_EQ(line.colour, c.colour) << joined(c.args);
  }
}

TEST(CommandLine, TakesTheChoicesOfAnImport) {
  const auto parsed =
      parseCommandLine({"--import", "-", "--sample", "999", "--seed=18446744073709551615",
                        "--skip-refused", "--encoding=LATIN1", "b.txt"});
  ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed)) << std::get<UsageProblem>(parsed).text;
  const CommandLine& line = std::get<CommandLine>(parsed);
  // Here "-" stays in the list as an operand in its place, unlike the lone "-" of --add, which
  // leaves the file unset.
  EXPECT_EQ(line.importFiles, (std::vector<std::string>{"-", "b.txt"}));
  EXPECT_EQ(line.sample, 999);
  // This is 2^64 - 1, the largest seed 64 bits can hold. One more, tried at the end of this test,
  // must be a usage problem and not wrap round to 0.
  EXPECT_EQ(line.seed, 18446744073709551615ULL);
  EXPECT_TRUE(line.skipRefused);
  EXPECT_EQ(line.encoding.kind, InputEncoding::Named);
  // The character set name is kept as it was typed, capitals included.
  EXPECT_EQ(line.encoding.charset, "LATIN1");
  // The two that need no iconv, in any letter case.
  for (const char* name : {"UTF8", "Utf-8", "IBM437", "437"}) {
    const auto named = parseCommandLine({"--add", std::string("--encoding=") + name});
    ASSERT_TRUE(std::holds_alternative<CommandLine>(named)) << name;
    EXPECT_NE(std::get<CommandLine>(named).encoding.kind, InputEncoding::Named) << name;
  }
  const auto tooBig =
      parseCommandLine({"--import", "a", "--sample=1", "--seed=18446744073709551616"});
  EXPECT_TRUE(std::holds_alternative<UsageProblem>(tooBig));
}

// A suite of its own, because GoogleTest does not let TEST and TEST_F share one suite name, and
// the CommandLine tests use no fixture.
class CommandLineRun : public test::GlimberFixture {};

// Every usage error: its one line after the program name, the pointer to --help, status 2,
// nothing read or written.
TEST_F(CommandLineRun, EachUsageErrorItsTextAndStatus) {
  // A working installation stands ready, so a command that slipped past the parser would have
  // files to change and the snapshots would differ.
  install(test::residentRecord(), test::threeLineMessages(3));
  const auto before = snapshot();
  const std::pair<Args, std::string> cases[] = {
      {{"--bogus"}, "unrecognized option '--bogus'"},
      {{"--bogus=1"}, "unrecognized option '--bogus=1'"},
      {{"--\x1b]0;x\x07\x9B"},
       "unrecognized option '--?]0;x?"
       "?'"},
      {{"caf\xC3\xA9\xC2\x9B"}, "extra operand 'caf\xC3\xA9?'"},
      {{"x", "--bogus"}, "unrecognized option '--bogus'"},  // operands wait behind the options
      {{"a", "b", "--check=1"}, "option '--check' doesn't allow an argument"},
      {{"-x"}, "invalid option -- 'x'"},
      {{"-m"}, "invalid option -- 'm'"},
      {{"--message"}, "option '--message' requires an argument"},
      {{"--remove"}, "option '--remove' requires an argument"},
      {{"--encoding"}, "option '--encoding' requires an argument"},
      {{"--import"}, "option '--import' requires an argument"},
      {{"--check=now"}, "option '--check' doesn't allow an argument"},
      {{"--help=me"}, "option '--help' doesn't allow an argument"},
      {{"--c"}, "option '--c' is ambiguous; possibilities: '--cat' '--check' '--color'"},
      {{"--re", "1"}, "option '--re' is ambiguous; possibilities: '--replace' '--remove'"},
      {{"--e"}, "option '--e' is ambiguous; possibilities: '--encoding' '--export' '--edit'"},
      {{"--message", "x"}, "invalid argument 'x' for '--message'"},
      {{"--message", "0"}, "invalid argument '0' for '--message'"},
      {{"--message=10000"}, "invalid argument '10000' for '--message'"},
      {{"--show=x"}, "invalid argument 'x' for '--show'"},
      {{"--show", "0"}, "invalid argument '0' for '--show'"},
      {{"--remove", "-1"}, "invalid argument '-1' for '--remove'"},
      {{"--show", "x"}, "extra operand 'x'"},
      {{"--show", "1", "2"}, "extra operand '2'"},
      {{"--check", "now"}, "extra operand 'now'"},
      {{"tonight"}, "extra operand 'tonight'"},
      {{"--add", "a.txt", "b.txt"}, "extra operand 'b.txt'"},
      {{"--show", "--check"}, "options '--show' and '--check' cannot be used together"},
      {{"--message=1", "--show"}, "options '--message' and '--show' cannot be used together"},
      {{"--list", "--export"}, "options '--list' and '--export' cannot be used together"},
      {{"--add", "--import", "a"}, "options '--add' and '--import' cannot be used together"},
      {{"--init", "--remove=1"}, "options '--init' and '--remove' cannot be used together"},
      {{"--replace"}, "option '--replace' is only for '--import'"},
      {{"--add", "--replace"}, "option '--replace' is only for '--import'"},
      {{"--list", "-n"},
       "option '--dry-run' is only for a run, '--message', '--add', '--import', '--remove', "
       "'--edit' or '--undo'"},
      {{"--undo", "3"}, "extra operand '3'"},
      {{"--edit"}, "option '--edit' requires an argument"},
      {{"--encoding=cp437"}, "option '--encoding' is only for '--add' or '--import'"},
      {{"--list", "--encoding=utf-8"}, "option '--encoding' is only for '--add' or '--import'"},
      {{"--add", "--encoding=klingon"},
       "invalid argument 'klingon' for '--encoding' (valid: 'utf-8', 'cp437' or a character set "
       "of 'iconv -l')"},
      {{"--sample=5"}, "option '--sample' is only for '--import'"},
      {{"--add", "--skip-refused"}, "option '--skip-refused' is only for '--import'"},
      {{"--import", "a", "--seed=1"}, "option '--seed' is only for '--sample'"},
      {{"--import", "a", "--sample=1000"},
       "invalid argument '1000' for '--sample' (valid: 1 to 999)"},
      {{"--import", "a", "--sample=2", "--seed=x"}, "invalid argument 'x' for '--seed'"},
      {{"--show", "--color=sometimes"},
       "invalid argument 'sometimes' for '--color' (valid: 'auto', 'always', 'never')"},
      {{"--list", "--color", "auto"}, "extra operand 'auto'"},  // its value only after "="
      {{"--color=always"}, "option '--color' is only for '--show', '--list' or '--cat'"},
      {{"--export", "--color=always"},
       "option '--color' is only for '--show', '--list' or '--cat'"},
  };
  for (const auto& [args, problem] : cases) {
    const auto result = glimber(args);
    EXPECT_EQ(result.status, 2) << joined(args);
    // The whole error output is compared, so a second complaint about the same command line would
    // fail the row too.
    EXPECT_EQ(result.err, "glimber: " + problem + "\nTry 'glimber --help' for more information.\n")
        << joined(args);
    EXPECT_EQ(result.out, "") << joined(args);
  }
  EXPECT_EQ(snapshot(), before);
}

TEST_F(CommandLineRun, HelpListsEveryOptionWithinEightyColumnsAndVersionHasTheLicence) {
  const auto help = glimber({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(glimber({"-h"}).out, help.out);
  std::size_t start = 0;
  // Walks the help text line by line: `end` is set in the condition, and the search finding no
  // further newline ends the loop. The length leaves out the newline, so a line may have at most
  // 79 bytes.
  for (std::size_t end; (end = help.out.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_LT(end - start, 80u) << help.out.substr(start, end - start);
  }
  for (const char* option :
       {"--message=N", "--show[=N]", "--check", "--init", "--list", "--add [FILE]",
        "--import FILE...", "--replace", "--sample=N", "--seed=S", "--skip-refused",
        "--encoding=", "--export", "--remove=N", "--color[=WHEN]", "-h, --help", "-V, --version"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  const auto version = glimber({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out,
            "glimber (GLIMBER) 5.02\nCopyright (c) 2026 The GLIMBER authors. License MIT.\n");
  EXPECT_EQ(glimber({"-V"}).out, version.out);
}

// --color=auto colours a terminal only, and NO_COLOR turns auto off.
TEST(CommandLine, ColourFollowsTheSettingTheTerminalAndNoColor) {
  {
    // The inner block destroys this setting before the second one is made, so the two never hold
    // the same variable at once.
    test::ScopedEnv unset("NO_COLOR", "");
    EXPECT_TRUE(colourWanted(ColourWhen::Auto, true));
    EXPECT_FALSE(colourWanted(ColourWhen::Auto, false));
    // The second argument says whether the output is a terminal. Always and Never ignore it; Auto
    // alone depends on it.
    EXPECT_TRUE(colourWanted(ColourWhen::Always, false));
    EXPECT_FALSE(colourWanted(ColourWhen::Never, true));
  }
  test::ScopedEnv set("NO_COLOR", "1");
  EXPECT_FALSE(colourWanted(ColourWhen::Auto, true));
  // NO_COLOR weighs only on Auto, so an explicit --color=always still colours.
  EXPECT_TRUE(colourWanted(ColourWhen::Always, false));
}

}  // namespace
}  // namespace glim
