#include "generator/store_commands.h"

namespace glim {

// Placeholders until the store operations land.
namespace {
int notYet(GlimberIo& io) {
  io.err << "glimber: this option is not available yet\n";
  return 1;
}
}  // namespace

int runInit(GlimberIo& io) { return notYet(io); }
int runList(GlimberIo& io, bool) { return notYet(io); }
int runAdd(const std::optional<std::string>&, InputEncoding, GlimberIo& io) { return notYet(io); }
int runImport(const std::vector<std::string>&, bool, InputEncoding, GlimberIo& io) {
  return notYet(io);
}
int runExport(GlimberIo& io) { return notYet(io); }
int runRemove(int, GlimberIo& io) { return notYet(io); }

}  // namespace glim
