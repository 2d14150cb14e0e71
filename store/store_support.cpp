#include "store/store_support.h"

#include <filesystem>

#include "base/printable.h"
#include "files/host_path.h"
#include "store/run_refusals.h"

namespace glim {

int storeFailure(GlimberIo& io, const std::string& problem) {
  io.err << "glimber: " << printable(problem) << "\n";
  return 1;
}

Installation readInstallation(const Environment& env) {
  const std::string installDir = findInstallDir(env);
  Installation installation;
  installation.record = readGlimberConfig(installDir + "GLIMBER.CFG", env.drives);
  installation.files = glimberFiles(installDir, installation.record, env.drives);
  return installation;
}

void refuseClashes(const GlimberFiles& files) {
  const std::vector<std::string> clashes = nameClashes(files);
  if (!clashes.empty()) throw GlimberFailure(clashes.front());
}

}  // namespace glim
