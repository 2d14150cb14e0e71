// The command line is read by glimber's own parser: the same words give the same answer however
// often they are read and whatever the environment says about option order.
#include <gtest/gtest.h>

#include "generator/command_line.h"
#include "tests/support/temp_install.h"

namespace glim {
namespace {

TEST(CommandLineReading, OperandsMayComeBeforeOptionsEvenUnderPosixlyCorrect) {
  test::ScopedEnv posix("POSIXLY_CORRECT", "1");
  for (int round = 0; round < 2; ++round) {
    const auto parsed = parseCommandLine({"a.txt", "--import", "b.txt", "--replace"});
    ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed)) << std::get<UsageProblem>(parsed).text;
    const CommandLine& line = std::get<CommandLine>(parsed);
    EXPECT_EQ(line.mode, Mode::Import);
    EXPECT_EQ(line.importFiles, (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_TRUE(line.replace);
  }
}

// The first problem met while reading is the one reported; an operand's only after all options.
TEST(CommandLineReading, TheFirstProblemWins) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--bogus", "--help"}, "unrecognized option '--bogus'"},
      {{"-xh"}, "invalid option -- 'x'"},
      {{"--message", "--", "3"}, "invalid argument '--' for '--message'"},
      {{"--show=", "1"}, "invalid argument '' for '--show'"},
      {{"extra", "--check", "--list"}, "options '--check' and '--list' cannot be used together"},
  };
  for (const auto& [args, problem] : cases) {
    const auto parsed = parseCommandLine(args);
    ASSERT_TRUE(std::holds_alternative<UsageProblem>(parsed)) << problem;
    EXPECT_EQ(std::get<UsageProblem>(parsed).text, problem);
  }
  EXPECT_EQ(std::get<CommandLine>(parseCommandLine({"-hx"})).mode, Mode::Help);
  EXPECT_EQ(std::get<CommandLine>(parseCommandLine({"x", "--version"})).mode, Mode::Version);
}

}  // namespace
}  // namespace glim
