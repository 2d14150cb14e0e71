#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/terminal.h"
#include "editor/startup.h"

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
  auto backend = glim::openTerminalBackend();
  glim::Console console(*backend);
  return glim::runGlimcfg(console, options);
}
