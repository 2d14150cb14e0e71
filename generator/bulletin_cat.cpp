#include "generator/bulletin_cat.h"

#include <string>

#include "base/cp437.h"
#include "base/host_errors.h"
#include "base/run_time_error.h"
#include "bulletin/bulletin_text.h"
#include "files/host_path.h"
#include "files/text_file.h"
#include "store/installation_files.h"

namespace glim {

int catBulletin(bool colour, GlimberIo& io) {
  const std::string installDir = findInstallDir(io.environment);
  const DriveMap& drives = io.environment.drives;
  const ConfigRecord record = readGlimberConfig(installDir + "GLIMBER.CFG", drives);
  const InstallationFiles files = installationFiles(installDir, record, drives);
  const std::filesystem::path& bulletin = colour ? files.colourPath : files.monoPath;
  // Each run replaces the file whole by a rename, so it is read without the lock: an open file
  // stays the one bulletin it was.
  std::string text;
  try {
    TextReader reader(bulletin);
    while (!reader.atEnd()) {
      const std::string line = reader.readTextLine();
      text += colour ? terminalLine(line) : cp437ToUtf8(line);
      text += '\n';
    }
  } catch (const RunTimeError& error) {
    if (error.code() == kFileNotFound) {
      throw GlimberFailure("there is no bulletin yet: " + bulletin.string() +
                           " is written by tonight's run, or now by glimber");
    }
    throw GlimberFailure("the bulletin " + bulletin.string() +
                         " cannot be read: " + describeError(error.code()));
  }
  io.out << text;
  return 0;
}

}  // namespace glim
