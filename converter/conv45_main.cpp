// CONV45: converts the version-4 GLIMBER.CFG of the installation directory to version 5.
// It takes no arguments but the usual --help and --version, which touch no file.
#include <cstdio>
#include <exception>
#include <memory>
#include <string_view>

#include "console/plain_output_backend.h"
#include "console/terminal.h"
#include "converter/conv45.h"

namespace {

constexpr const char* kUsage =
    "Usage: conv45\n"
    "Convert the version 4 GLIMBER.CFG in the directory named by GLM (the current directory\n"
    "when GLM is unset or empty) to version 5. It takes no arguments.\n"
    "\n"
    "  -h, --help  show this help and exit\n"
    "  --version   show the version and exit\n"
    "\n"
    "See conv45(1).\n";

}  // namespace

int main(int argc, char** argv) {
  bool help = false;
  bool version = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      help = true;
    } else if (argument == "--version") {
      version = true;
    } else {
      std::fprintf(stderr, "conv45: unexpected argument '%s'\nUsage: conv45 [--help | --version]\n",
                   argv[i]);
      return 2;
    }
  }
  if (help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (version) {
    std::puts("conv45 (GLIMBER) " GLIM_VERSION);
    return 0;
  }

  std::unique_ptr<glim::Backend> backend;
  try {
    backend = glim::onTerminal() ? glim::openTerminalBackend() : glim::openPlainOutputBackend();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "conv45: %s\n", error.what());
    return 2;
  }
  glim::Console console(*backend);
  return glim::runConv45(console);
}
