#include <unistd.h>

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "base/environment.h"
#include "base/program_texts.h"
#include "base/standard_output.h"
#include "generator/glimber.h"

int main(int argc, char** argv) {
  // Over a file-size limit a write fails with EFBIG and is reported, instead of a silent death.
  std::signal(SIGXFSZ, SIG_IGN);
  glim::StandardOutput output;
  std::vector<std::string> args(argv + 1, argv + argc);
  glim::GlimberIo io{std::cout, std::cerr, glim::hostFileOps(), std::nullopt};
  io.outIsTerminal = ::isatty(STDOUT_FILENO) == 1;
  io.environment = glim::readEnvironment();
  io.inIsTerminal = ::isatty(STDIN_FILENO) == 1;
  const int status = glim::runGlimber(args, io);
  return glim::closeStandardOutput("glimber", status, output, io.change);
}
