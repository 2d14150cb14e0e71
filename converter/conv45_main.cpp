// CONV45: converts the version-4 GLIMBER.CFG of the installation directory to version 5.
// It takes no arguments but the usual --help and --version, which touch no file.
#include <getopt.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>

#include "base/environment.h"
#include "base/printable.h"
#include "base/program_texts.h"
#include "base/standard_output.h"
#include "console/plain_output_backend.h"
#include "console/terminal.h"
#include "converter/conv45.h"

namespace {

constexpr const char* kUsage =
    "Usage: conv45\n"
    "Convert the version 4 GLIMBER.CFG in the directory named by GLM (the current\n"
    "directory when GLM is unset or empty) to version 5. It takes no arguments.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "See conv45(1).\n";

enum : int { kHelp = 256, kVersion };

const option kOptions[] = {
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

int usageError(const std::string& problem) {
  std::cerr << glim::usageErrorText("conv45", problem);
  return glim::kUsageStatus;
}

}  // namespace

int main(int argc, char** argv) {
  // Over a file-size limit a write fails with EFBIG and is reported, instead of a silent death.
  std::signal(SIGXFSZ, SIG_IGN);
  opterr = 0;
  int c;
  while ((c = getopt_long(argc, argv, ":hV", kOptions, nullptr)) != -1) {
    switch (c) {
      case 'h':
      case kHelp: {
        glim::StandardOutput output;
        std::cout << kUsage;
        return glim::closeStandardOutput("conv45", 0, output);
      }
      case 'V':
      case kVersion: {
        glim::StandardOutput output;
        std::cout << glim::versionText("conv45");
        return glim::closeStandardOutput("conv45", 0, output);
      }
      default:
        return usageError(glim::getoptProblem(c, argv, kOptions));
    }
  }
  if (optind < argc) return usageError(std::string("extra operand '") + argv[optind] + "'");

  const glim::Environment environment = glim::readEnvironment();
  std::unique_ptr<glim::Backend> backend;
  try {
    backend = glim::onTerminal() ? glim::openTerminalBackend(environment)
                                 : glim::openPlainOutputBackend();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "conv45: %s\n", glim::printable(error.what()).c_str());
    return 2;
  }
  glim::Console console(*backend);
  // Where no one reads the screen, a script that reads standard error learns of a failure too.
  const bool stdoutIsTerminal = ::isatty(STDOUT_FILENO) == 1;
  const int status = glim::runConv45(console, environment, stdoutIsTerminal ? nullptr : &std::cerr);
  glim::dieOfEndingSignal();  // a signal asked it to end: die of it once done
  return status;
}
