#include <iostream>
#include <string>
#include <vector>

#include "generator/glimber.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  glim::GlimberIo io{std::cout, std::cerr, glim::hostFileOps(), std::nullopt};
  return glim::runGlimber(args, io);
}
