#include "store/installation_files.h"

#include <sys/stat.h>

#include <algorithm>

#include "base/cp437.h"
#include "base/run_time_error.h"
#include "files/host_path.h"
#include "messages/special_names.h"

namespace glim {
namespace {

// The old layout, as the converter tells it (isVersion4). Its displayOptions may be short; the
// converter mends that.
bool readsAsVersion4(const std::string& configPath, const DriveMap& drives) {
  try {
    ConfigRecord old = readVersion4Config(configPath, drives);
    return isVersion4(old);
  } catch (const RunTimeError&) {
    return false;
  }
}

// A host path in the destination, from `mapping`; a destination that cannot be mapped raises
// GlimberFailure naming it.
template <class Mapping>
std::filesystem::path inDestination(const std::string& destination, Mapping mapping) {
  try {
    return mapping();
  } catch (const UnmappedDrive& error) {
    throw GlimberFailure("the destination " + cp437ToUtf8(destination) +
                         " cannot be found: " + error.description());
  } catch (const RunTimeError& error) {
    throw GlimberFailure("the destination " + cp437ToUtf8(destination) +
                         " cannot be found: " + describeError(error.code()));
  }
}

}  // namespace

ConfigRecord readGlimberConfig(const std::string& configPath, const DriveMap& drives) {
  std::filesystem::path hostPath;
  try {
    hostPath = toHostPath(configPath, drives);
  } catch (const UnmappedDrive& error) {
    throw GlimberFailure("cannot read " + configPath + ": " + error.description() + "; check GLM");
  }
  const std::string shown = hostPath.string();
  ConfigRecord record;
  try {
    record = readConfigAt(hostPath);
  } catch (const RunTimeError& error) {
    if (error.code() == kFileNotFound) {
      // Named with its directory, and the way to make an installation there.
      const std::string directory =
          std::filesystem::absolute(shown).lexically_normal().parent_path().string();
      throw GlimberFailure((configPath == "GLIMBER.CFG" ? "the current directory " : "") +
                           directory + " holds no GLIMBER.CFG: " + describeError(error.code()) +
                           "; check GLM, or make a new installation with glimber --init");
    }
    if (error.code() == kPathNotFound) {
      throw GlimberFailure("cannot read " + shown + ": " + describeError(error.code()) +
                           "; check GLM");
    }
    // The host could not open or read it (no permission, a loop of links, a directory): its
    // contents were never seen, so it is not damaged.
    if (error.hostErrno() != 0) {
      throw GlimberFailure(shown + " cannot be read: " + describeError(error.code()));
    }
    if (readsAsVersion4(configPath, drives)) {
      throw GlimberFailure(shown + " is a version-4 file: run conv45 first");
    }
    throw GlimberFailure(shown + " is damaged: " + describeError(error.code()));
  }
  // A version-4 file with a line too many reads, one line off. A version-5 file whose
  // displayOptions is not ten digits is no version-4 one: --check lists its displayOptions.
  if (!readsAsVersion5At(hostPath, record) && readsAsVersion4(configPath, drives)) {
    throw GlimberFailure(shown + " is a version-4 file: run conv45 first");
  }
  return record;
}

InstallationFiles installationFiles(const std::string& installDir, const ConfigRecord& record,
                                    const DriveMap& drives) {
  // A NUL byte would end the name on the host, so two names could meet in one file.
  for (const std::string* text : {&record.colorOutputFile, &record.monoOutputFile,
                                  &record.destinationPath, &record.databaseFile}) {
    if (text->find('\0') != std::string::npos) {
      throw GlimberFailure("GLIMBER.CFG holds a NUL byte in a file name: correct it with glimcfg");
    }
  }
  // A bulletin or database name is a name within its directory, never a way out of it.
  for (const auto& [label, name] : {std::pair{"colorOutputFile", &record.colorOutputFile},
                                    std::pair{"monoOutputFile", &record.monoOutputFile},
                                    std::pair{"databaseFile", &record.databaseFile}}) {
    if (!isPlainFileName(*name)) {
      throw GlimberFailure(std::string("GLIMBER.CFG names ") + label + " \"" + cp437ToUtf8(*name) +
                           "\", which is not a file name: correct it with glimcfg");
    }
  }
  InstallationFiles files;
  files.installDir = installDir;
  files.drives = drives;
  files.configPath = installDir + "GLIMBER.CFG";
  files.databasePath = installDir + record.databaseFile;
  files.destination =
      record.destinationPath.empty() ? installDir : withDirectorySeparator(record.destinationPath);
  try {
    files.configHostPath = toHostPath(files.configPath, drives, files.configLook);
    files.workFileHostPath = toHostPath(installDir + kWorkFileName, drives, files.workFileLook);
    files.databaseHostPath = toHostPath(files.databasePath, drives, files.databaseLook);
  } catch (const UnmappedDrive& error) {
    throw GlimberFailure("the installation directory " + installDir +
                         " cannot be found: " + error.description() + "; check GLM");
  } catch (const RunTimeError& error) {
    throw GlimberFailure("the database " + files.databasePath +
                         " cannot be found: " + describeError(error.code()));
  }
  files.colourPath = inDestination(files.destination, [&] {
    return toHostPath(files.destination + record.colorOutputFile, drives, files.colourLook);
  });
  files.monoPath = inDestination(files.destination, [&] {
    return toHostPath(files.destination + record.monoOutputFile, drives, files.monoLook);
  });
  return files;
}

std::filesystem::path destinationDirectory(const InstallationFiles& files) {
  std::optional<FileLook> look;
  const std::filesystem::path directory = inDestination(files.destination, [&] {
    return files.destination.empty() ? std::filesystem::path(".")
                                     : toHostPath(files.destination, files.drives, look);
  });
  // What the mapping found there stands for a directory that is no link.
  struct stat st {};
  const bool seen = look && look->lookErrno == 0 && !S_ISLNK(look->status.st_mode);
  if (seen) st = look->status;
  if ((!seen && ::stat(directory.c_str(), &st) != 0) || !S_ISDIR(st.st_mode)) {
    throw GlimberFailure("the destination " + directory.string() + " is not an existing directory");
  }
  return directory;
}

void raiseCommitFailure(const std::string& what, const TransactionFailed& failure,
                        const std::string& nothingDone) {
  if (dynamic_cast<const PutBackFailed*>(&failure) == nullptr) {
    throw GlimberFailure(what + nothingDone);
  }
  std::string line = what + "; not all could be put back:";
  const char* comma = " ";
  for (const TransactionFile& file : failure.files()) {
    line += comma + file.target.string();
    if (!file.isNew) {
      line += " is old";
    } else if (file.oldAt.empty()) {
      line += " is new (there was none before)";
    } else {
      line += " is new (the old one is " + file.oldAt.string() + ")";
    }
    comma = ", ";
  }
  throw GlimberPartlyDone(line);
}

}  // namespace glim
