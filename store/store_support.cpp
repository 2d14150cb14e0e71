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

Installation readInstallation() {
  const std::string installDir = findInstallDir();
  Installation installation;
  installation.record = readGlimberConfig(installDir + "GLIMBER.CFG");
  installation.files = glimberFiles(installDir, installation.record);
  return installation;
}

void refuseClashes(const GlimberFiles& files) {
  const std::vector<std::string> clashes = nameClashes(files);
  if (!clashes.empty()) throw GlimberFailure(clashes.front());
}

}  // namespace glim
