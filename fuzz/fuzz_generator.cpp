// Arbitrary bytes as GLIMBER.CFG and the message database, then a glimber run: it succeeds or
// fails with status 1 and changes nothing; after a success both bulletins exist, the mono file
// holds no ESC byte at all, not even one the input brought, and every row of the colour file ends
// with a reset, and no file of the installation other than the two bulletins and GLIMBER.CFG has
// changed. The message read in one pass agrees with locateMessage and a line-by-line read.
// Input: two bytes of GLIMBER.CFG length (little-endian), GLIMBER.CFG, then the database.
// Destinations and file names that would leave the scratch directory are replaced first.
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include "base/environment.h"
#include "base/run_time_error.h"
#include "bulletin/message_scan.h"
#include "config/config_record.h"
#include "files/text_file.h"
#include "fuzz/scratch_files.h"
#include "generator/glimber.h"
#include "messages/message_database.h"
#include "tests/support/reference_scan.h"

namespace {

[[noreturn]] void fault(const char* what) { fuzzing::fault("fuzz_generator", what); }

const std::string& scratchDir() { return fuzzing::scratchDir("glim_fuzz_gen"); }

std::map<std::string, std::string> snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) files[entry.path().string()] = fuzzing::readFile(entry.path());
  }
  return files;
}

bool safeName(const std::string& name) {
  return name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
         name.find(':') == std::string::npos && name != "." && name != "..";
}

// A destination inside the scratch directory, chosen by `pick`.
std::string safeDestination(const std::string& dir, unsigned pick) {
  switch (pick % 4) {
    case 0:
      return "";
    case 1:
      return dir + "/dest/";
    case 2:
      return dir + "/missing/";
    default:
      return "D:\\DEST\\";  // through GLM_DRIVE_D
  }
}

void checkScan(const std::string& path, int number) {
  glim::MessageScan scan = glim::scanMessage(path, number, true);
  if (scan.body != glim::test::referenceBody(path, number)) fault("the one-pass read differs");
  if (scan.separators != glim::test::referenceSeparators(path))
    fault("the separator count differs");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string& dir = scratchDir();
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t cfgLength =
      std::min<std::size_t>(static_cast<std::size_t>(data[0] | (data[1] << 8)), size - 2);
  std::string cfg(input.substr(2, cfgLength));
  std::string database(input.substr(2 + cfgLength));

  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::filesystem::remove_all(entry.path());
  }
  std::filesystem::create_directories(dir + "/dest");
  std::filesystem::create_directories(dir + "/drive/DEST");
  ::setenv("GLM", dir.c_str(), 1);
  ::setenv("GLM_DRIVE_D", (dir + "/drive").c_str(), 1);

  fuzzing::writeFile(dir + "/GLIMBER.CFG", cfg);
  std::string databaseName = "GLIMBER.DAT";
  try {
    glim::ConfigRecord record = glim::readConfig(dir + "/GLIMBER.CFG");
    bool changed = false;
    for (std::string* name : {&record.colorOutputFile, &record.monoOutputFile}) {
      if (!safeName(*name)) *name = "SAFE.NAM", changed = true;
    }
    // The database is written here first, so its name must make a file.
    if (!safeName(record.databaseFile) || record.databaseFile.empty() ||
        record.databaseFile.find('\0') != std::string::npos) {
      record.databaseFile = "GLIMBER.DAT", changed = true;
    }
    if (!record.destinationPath.empty()) {
      record.destinationPath = safeDestination(dir, static_cast<unsigned char>(database.size()));
      changed = true;
    }
    if (changed) {
      cfg = glim::configFileText(record);
      fuzzing::writeFile(dir + "/GLIMBER.CFG", cfg);
    }
    if (!record.databaseFile.empty()) databaseName = record.databaseFile;
    fuzzing::writeFile(dir + "/" + databaseName, database);
    checkScan(dir + "/" + databaseName, record.nextMessage);
  } catch (const glim::RunTimeError&) {
    // Not a readable version-5 file: glimber must refuse it.
    fuzzing::writeFile(dir + "/GLIMBER.DAT", database);
  }

  const auto before = snapshot(dir);
  std::ostringstream out, err;
  glim::GlimberIo io{out, err, glim::hostFileOps(), 1};
  io.environment = glim::readEnvironment();  // with the GLM set above
  const int status = glim::runGlimber({}, io);
  if (status == 1) {
    const auto after = snapshot(dir);
    if (after != before) {
      for (const auto& [path, bytes] : after) {
        auto old = before.find(path);
        if (old == before.end() || old->second != bytes)
          std::fprintf(stderr, "changed: %s\n", path.c_str());
      }
      for (const auto& [path, bytes] : before) {
        if (after.count(path) == 0) std::fprintf(stderr, "removed: %s\n", path.c_str());
      }
      std::fprintf(stderr, "%s", err.str().c_str());
      fault("a failed run changed a file");
    }
    if (err.str().empty() || err.str().find('\n') != err.str().size() - 1) {
      fault("a failed run did not say why in one line");
    }
    return 0;
  }
  if (status != 0) fault("a status other than 0 or 1");

  glim::ConfigRecord record = glim::readConfig(dir + "/GLIMBER.CFG");
  std::string destination = record.destinationPath.empty()           ? dir + "/"
                            : record.destinationPath == "D:\\DEST\\" ? dir + "/drive/DEST/"
                                                                     : record.destinationPath;
  std::error_code ec;
  if (!std::filesystem::exists(destination + record.colorOutputFile, ec) ||
      !std::filesystem::exists(destination + record.monoOutputFile, ec)) {
    fault("a bulletin is missing after a successful run");
  }
  // No file of the installation but the two bulletins and GLIMBER.CFG changes, and the run
  // leaves no file of its own. Before the run there are no bulletins here, only GLIMBER.CFG and
  // the database, so a bulletin named like the database or GLIMBER.CFG, or like a temporary
  // file, shows as a changed or a stray file.
  const std::string colourPath = destination + record.colorOutputFile;
  const std::string monoPath = destination + record.monoOutputFile;
  const std::string configPath = dir + "/GLIMBER.CFG";
  const auto after = snapshot(dir);
  for (const auto& [path, bytes] : before) {
    if (path == configPath) continue;
    auto now = after.find(path);
    if (now == after.end() || now->second != bytes) {
      std::fprintf(stderr, "changed: %s\n", path.c_str());
      fault("a successful run changed a file other than the bulletins and GLIMBER.CFG");
    }
  }
  for (const auto& [path, bytes] : after) {
    if (before.count(path) == 0 && path != colourPath && path != monoPath) {
      std::fprintf(stderr, "new: %s\n", path.c_str());
      fault("a successful run left a file other than the bulletins");
    }
  }
  const std::string colour = fuzzing::readFile(destination + record.colorOutputFile);
  const std::string mono = fuzzing::readFile(destination + record.monoOutputFile);
  if (mono.find('\x1b') != std::string::npos) fault("the mono file holds an ESC");
  if (colour.size() < 2 || colour.substr(colour.size() - 2) != "\r\n") fault("colour file end");
  for (std::size_t start = 0, end; (end = colour.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    if (end < start + 4 || colour.compare(end - 4, 4, "\x1b[0m") != 0) {
      fault("a colour row does not reset its attributes");
    }
  }
  return 0;
}
