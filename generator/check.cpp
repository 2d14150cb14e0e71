#include "generator/check.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "base/cp437.h"
#include "base/run_time_error.h"
#include "bulletin/frame.h"
#include "config/config_record.h"
#include "config/display_options.h"
#include "files/host_path.h"
#include "files/installation_lock.h"
#include "generator/check_warnings.h"
#include "store/glimber_files.h"
#include "store/run_refusals.h"

namespace glim {
namespace {

constexpr char kAtVariableConflict[] =
    "the preface holds an @-variable while it is underlined or the background is not 40";

template <std::size_t N>
bool among(int code, const std::array<int, N>& codes, std::size_t first) {
  return std::find(codes.begin() + static_cast<std::ptrdiff_t>(first), codes.end(), code) !=
         codes.end();
}

void checkDisplayOptions(const ConfigRecord& record, std::vector<std::string>& problems) {
  if (!isTenDigits(record.displayOptions)) {
    problems.push_back("displayOptions \"" + cp437ToUtf8(record.displayOptions) +
                       "\" is not ten digits");
    // An underlined preface conflicts with an @-variable whatever the colours are.
    if (record.prefaceText.find('@') != std::string::npos &&
        prefaceUnderlined(record.prefaceText)) {
      problems.push_back(kAtVariableConflict);
    }
    return;
  }
  const DisplayOptions options = parseDisplayOptions(record.displayOptions);
  if (options.graphicsStyle > 5) problems.push_back("the graphics style is not 0 to 5");
  if (options.graphicsOn > 1) problems.push_back("graphics on/off is not 0 or 1");
  // Each colour field against its code table (the graphics colour is never black: no 30).
  struct ColourField {
    const char* name;
    int code;
    bool valid;
    const char* codes;
  };
  const ColourField fields[] = {
      {"graphics", options.graphicsColor, among(options.graphicsColor, foregroundCodes, 1),
       "31-37 or 40-47"},
      {"preface", options.prefaceColor, among(options.prefaceColor, foregroundCodes, 0),
       "30-37 or 40-47"},
      {"message", options.messageColor, among(options.messageColor, foregroundCodes, 0),
       "30-37 or 40-47"},
      {"background", options.backgroundColor, among(options.backgroundColor, backgroundCodes, 0),
       "40-47"},
  };
  for (const ColourField& field : fields) {
    if (field.valid) continue;
    problems.push_back(std::string("the ") + field.name + " colour code " +
                       std::to_string(field.code) + " is not one of " + field.codes);
  }
  if (atVariableConflict(record.prefaceText, prefaceUnderlined(record.prefaceText), options)) {
    problems.push_back(kAtVariableConflict);
  }
}

void checkDestination(const GlimberFiles& files, std::vector<std::string>& problems) {
  try {
    destinationDirectory(files);
  } catch (const GlimberFailure& failure) {
    problems.push_back(failure.what());
    return;
  }
  for (const auto& found : {bulletinProblems(files), replacementProblems(files)}) {
    problems.insert(problems.end(), found.begin(), found.end());
  }
}

}  // namespace

bool isShortFileName(const std::string& name) {
  const std::size_t dot = name.find('.');
  const std::string base = name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
  if (dot != std::string::npos && extension.empty()) return false;
  for (char c : base + extension) {
    if (static_cast<unsigned char>(c) <= ' ' || std::strchr("\"*+,./:;<=>?[\\]|", c) != nullptr) {
      return false;
    }
  }
  return true;
}

std::vector<std::string> checkInstallation(const std::string& installDir, const DriveMap& drives,
                                           std::vector<std::string>* warnings) {
  std::vector<std::string> problems;
  try {
    // Opened as the run's lock opens it; a lock that another program holds is no problem.
    tryInstallationLock(toHostDirectory(installDir, drives), std::chrono::milliseconds(0));
  } catch (const RunTimeError& error) {
    problems.push_back(installationDirectoryProblem(installDir, error));
    return problems;
  }
  ConfigRecord record;
  try {
    record = readGlimberConfig(installDir + "GLIMBER.CFG", drives);
  } catch (const GlimberFailure& failure) {
    problems.push_back(failure.what());
    return problems;
  }
  // Without the paths of the files only the settings themselves can be looked at; a name that
  // is no file name is reported once, here.
  std::optional<GlimberFiles> files;
  try {
    files = glimberFiles(installDir, record, drives);
  } catch (const GlimberFailure& failure) {
    problems.push_back(failure.what());
  }

  for (const auto& [label, name] : {std::pair{"colorOutputFile", &record.colorOutputFile},
                                    std::pair{"monoOutputFile", &record.monoOutputFile},
                                    std::pair{"databaseFile", &record.databaseFile}}) {
    if (isPlainFileName(*name) && !isShortFileName(*name)) {
      problems.push_back(std::string(label) + " \"" + cp437ToUtf8(*name) +
                         "\" is not an 8.3 file name");
    }
  }
  const std::vector<std::string> counted = messageCountProblems(record);
  problems.insert(problems.end(), counted.begin(), counted.end());
  if (counted.empty() && (record.nextMessage < 1 || record.nextMessage > record.messageCount)) {
    problems.push_back("nextMessage " + std::to_string(record.nextMessage) + " is outside 1.." +
                       std::to_string(record.messageCount));
  }
  if (files) {
    for (const auto& found : {nameClashes(*files), databaseProblems(*files, record)}) {
      problems.insert(problems.end(), found.begin(), found.end());
    }
    if (warnings != nullptr) *warnings = messageWarnings(files->databaseHostPath);
    checkDestination(*files, problems);
    const std::vector<std::string> save = configurationSaveProblems(*files);
    problems.insert(problems.end(), save.begin(), save.end());
  }
  checkDisplayOptions(record, problems);
  const std::vector<std::string> blankLines = blankLineProblems(record);
  problems.insert(problems.end(), blankLines.begin(), blankLines.end());
  return problems;
}

}  // namespace glim
