#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "base/environment.h"
#include "base/printable.h"
#include "base/program_texts.h"
#include "base/standard_output.h"
#include "console/console.h"
#include "console/terminal.h"
#include "editor/glimcfg_run.h"

namespace {

constexpr const char* kUsage =
    "Usage: glimcfg [M]\n"
    "Edit GLIMBER.CFG, the configuration of the GLIMBER bulletin generator, in the\n"
    "directory named by GLM (the current directory when GLM is unset or empty).\n"
    "\n"
    "  M              the letter M or m anywhere on the command line selects the\n"
    "                 cursor shape of a monochrome adapter\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "Esc leaves without saving GLIMBER.CFG; pending changes are kept in a file\n"
    "GLIMCFG-n there (so too after a hang-up or a signal) and can be restored at\n"
    "the next start. Command 3 takes a DOS path or a host path starting with /.\n"
    "Needs a UTF-8 terminal of at least 80 x 24. See glimcfg(1).\n";

}  // namespace

int main(int argc, char** argv) {
  // Over a file-size limit a write fails with EFBIG and is reported, instead of a silent death.
  std::signal(SIGXFSZ, SIG_IGN);
  // Answered with or without a terminal; every other argument is the command line of old, so
  // there is no usage error.
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      {
        glim::StandardOutput output;
        std::cout << kUsage;
        return glim::closeStandardOutput("glimcfg", 0, output);
      }
    }
    if (argument == "--version" || argument == "-V") {
      {
        glim::StandardOutput output;
        std::cout << glim::versionText("glimcfg");
        return glim::closeStandardOutput("glimcfg", 0, output);
      }
    }
  }
  if (!glim::onTerminal()) {
    std::fputs("glimcfg: needs a terminal (standard input and output must be a terminal)\n",
               stderr);
    return 2;
  }
  glim::EditorRunOptions options;
  options.environment = glim::readEnvironment();
  for (int i = 1; i < argc; ++i) {
    if (i > 1) options.commandLine += ' ';
    options.commandLine += argv[i];
  }
  std::unique_ptr<glim::Backend> backend;
  try {
    backend = glim::openTerminalBackend(options.environment);
  } catch (const std::exception& error) {
    // The terminal type comes from the environment: shown as text only.
    std::fprintf(stderr, "glimcfg: %s\n", glim::printable(error.what()).c_str());
    return 2;
  }
  glim::Console console(*backend);
  const int status = glim::runGlimcfg(console, options);
  // Ended by a signal: the changes are kept and the terminal is the shell's; now die of it.
  glim::dieOfEndingSignal();
  return status;
}
