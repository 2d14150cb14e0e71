// CONV45: converts the version-4 GLIMBER.CFG of the installation directory to version 5.
// It takes no arguments.
#include <cstdio>
#include <exception>
#include <memory>

#include "console/plain_output_backend.h"
#include "console/terminal.h"
#include "converter/conv45.h"

int main() {
  std::unique_ptr<glim::Backend> backend;
  try {
    backend = glim::onTerminal() ? glim::openTerminalBackend() : glim::openPlainOutputBackend();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "conv45: cannot use the terminal: %s\n", error.what());
    return 2;
  }
  glim::Console console(*backend);
  return glim::runConv45(console);
}
