#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/terminal.h"
#include "editor/glimcfg_run.h"

namespace {

constexpr const char* kUsage =
    "Usage: glimcfg [M]\n"
    "Edit GLIMBER.CFG, the configuration of the GLIMBER bulletin generator, in the directory\n"
    "named by GLM (the current directory when GLM is unset or empty).\n"
    "\n"
    "  M          the letter M or m anywhere on the command line selects the cursor shape\n"
    "             of a monochrome adapter\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Needs a UTF-8 terminal of at least 80 x 24. See glimcfg(1).\n";

}  // namespace

int main(int argc, char** argv) {
  // Answered with or without a terminal; every other argument is the command line of old.
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (argument == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (argument == "--version") {
      std::puts("glimcfg (GLIMBER) " GLIM_VERSION);
      return 0;
    }
  }
  if (!glim::onTerminal()) {
    std::fputs("glimcfg: needs a terminal (standard input and output must be a terminal)\n",
               stderr);
    return 2;
  }
  glim::EditorRunOptions options;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) options.commandLine += ' ';
    options.commandLine += argv[i];
  }
  std::unique_ptr<glim::Backend> backend;
  try {
    backend = glim::openTerminalBackend();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "glimcfg: %s\n", error.what());
    return 2;
  }
  glim::Console console(*backend);
  return glim::runGlimcfg(console, options);
}
