#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "console/console.h"
#include "console/terminal.h"
#include "editor/glimcfg_run.h"

int main(int argc, char** argv) {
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
    std::fprintf(stderr, "glimcfg: cannot use the terminal: %s\n", error.what());
    return 2;
  }
  glim::Console console(*backend);
  return glim::runGlimcfg(console, options);
}
