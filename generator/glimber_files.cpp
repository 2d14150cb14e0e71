/*
 * Reads the configuration and turns the names in it into host paths, with a GlimberFailure that
 * tells the user what to correct. The record from readGlimberConfig goes into glimberFiles, which
 * checks the names before it joins them to their directories; destinationDirectory then takes that
 * result and makes sure the destination exists. RunTimeErrors from the steps guarded here are
 * caught and reworded with the path concerned.
 */
#include "generator/glimber_files.h"

#include <sys/stat.h>

#include <algorithm>

#include "base/run_time_error.h"
#include "config/host_path.h"

namespace glim {
namespace {

// The old layout, as the converter tells it: its fourth line is no database name and its first
// number is a blank-line count.
bool readsAsVersion4(const std::string& configPath) {
  try {
    ConfigRecord old = readVersion4Config(configPath);
    // The length tells the layouts apart: eight characters of display options here, ten digits in
    // the current one.
    return isVersion4(old) && old.displayOptions.size() == 8;
  } catch (const RunTimeError&) {
    // A file that cannot be read in the old layout either is not called version 4, so the caller
    // goes on to its own message.
    return false;
  }
}

// A name shown in a message: control bytes as "^X", so the line stays one line.
std::string printable(const std::string& name) {
  std::string shown;
  for (char c : name) {
    // Where char is signed, bytes from 0x80 up would be negative and pass for control bytes; the
    // cast keeps them as they are.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      shown += '^';
      // Flipping bit 0x40 gives the usual caret form: TAB, 0x09, becomes "^I" and 0x7F becomes
      // "^?".
      shown += static_cast<char>(byte ^ 0x40);
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace

// Accepts a single name within a directory: no separator, no drive colon, no "." or "..", no
// control byte. Bytes from 0x80 up are allowed.
bool isPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return c == '\\' || c == '/' || c == ':' || byte < 0x20 || byte == 0x7F;
  });
}

bool isTenDigits(const std::string& text) {
  return text.size() == 10 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

ConfigRecord readGlimberConfig(const std::string& configPath) {
  std::string shown = toHostPath(configPath).string();
  ConfigRecord record;
  try {
    record = readConfig(configPath);
  } catch (const RunTimeError& error) {
    // A missing file is sorted out first, since the test for the old layout would have nothing to
    // read.
    if (error.code() == kFileNotFound || error.code() == kPathNotFound) {
      throw GlimberFailure("cannot read " + shown + ": " + describeError(error.code()) +
                           "; check GLM");
    }
    // An old file can fail to read in the current layout, so this is asked before the file is
    // called damaged.
    if (readsAsVersion4(configPath)) {
      throw GlimberFailure(shown + " is a version-4 file: run conv45 first");
    }
    throw GlimberFailure(shown + " is damaged: " + describeError(error.code()));
  }
  // An old file may also read without an error and show itself only by its options. If it is not
  // version 4 after all, the record is returned with those options unchanged, so callers cannot
  // count on ten digits.
  if (!isTenDigits(record.displayOptions) && readsAsVersion4(configPath)) {
    throw GlimberFailure(shown + " is a version-4 file: run conv45 first");
  }
  return record;
}

GlimberFiles glimberFiles(const std::string& installDir, const ConfigRecord& record) {
  // A NUL byte would end the name on the host, so two names could meet in one file.
  for (const std::string* text : {&record.colorOutputFile, &record.monoOutputFile,
                                  &record.destinationPath, &record.databaseFile}) {
    // The destination gets only this test, because as a path it may hold separators; the three
    // names must also pass isPlainFileName below.
    if (text->find('\0') != std::string::npos) {
      throw GlimberFailure("GLIMBER.CFG holds a NUL byte in a file name: correct it with glimcfg");
    }
  }
  // A bulletin or database name is a name within its directory, never a way out of it.
  for (const auto& [label, name] : {std::pair{"colorOutputFile", &record.colorOutputFile},
                                    std::pair{"monoOutputFile", &record.monoOutputFile},
                                    std::pair{"databaseFile", &record.databaseFile}}) {
    if (!isPlainFileName(*name)) {
      throw GlimberFailure(std::string("GLIMBER.CFG names ") + label + " \"" + printable(*name) +
                           "\", which is not a file name: correct it with glimcfg");
    }
  }
  GlimberFiles files;
  files.installDir = installDir;
  // Names are simply appended, so installDir must already end with its separator.
  files.configPath = installDir + "GLIMBER.CFG";
  files.databasePath = installDir + record.databaseFile;
  files.destination =
      record.destinationPath.empty() ? installDir : withDirectorySeparator(record.destinationPath);
  // The database and the destination are resolved in separate blocks so that the message names the
  // one that failed.
  try {
    files.databaseHostPath = toHostPath(files.databasePath);
  } catch (const RunTimeError& error) {
    throw GlimberFailure("the database " + files.databasePath +
                         " cannot be found: " + describeError(error.code()));
  }
  try {
    files.colourPath = toHostPath(files.destination + record.colorOutputFile);
    files.monoPath = toHostPath(files.destination + record.monoOutputFile);
  } catch (const RunTimeError& error) {
    throw GlimberFailure("the destination " + files.destination +
                         " cannot be found: " + describeError(error.code()));
  }
  return files;
}

std::filesystem::path destinationDirectory(const GlimberFiles& files) {
  std::filesystem::path directory;
  try {
    // The destination is empty when neither the record nor installDir gives a directory; that
    // means the current one.
    directory = files.destination.empty() ? "." : toHostPath(files.destination);
  } catch (const RunTimeError& error) {
    throw GlimberFailure("the destination " + files.destination +
                         " cannot be found: " + describeError(error.code()));
  }
  struct stat st {};
  // stat follows links, so a link to a directory is accepted. A path that cannot be examined gets
  // the same message as one that is not a directory.
  if (::stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    throw GlimberFailure("the destination " + directory.string() + " is not an existing directory");
  }
  return directory;
}

}  // namespace glim
