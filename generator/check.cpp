#include "generator/check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "base/cp437.h"
#include "base/run_time_error.h"
#include "bulletin/frame.h"
#include "bulletin/message_scan.h"
#include "config/config_record.h"
#include "config/display_options.h"
#include "config/host_path.h"
#include "config/message_database.h"
#include "config/replace_file.h"
#include "generator/check_warnings.h"
#include "generator/glimber_files.h"
#include "generator/run_refusals.h"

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

void checkDatabase(const GlimberFiles& files, const ConfigRecord& record,
                   std::vector<std::string>& problems) {
  const std::filesystem::path path = files.databaseHostPath;
  int separators = 0;
  int firstOutOfOrder = 0;
  try {
    forEachDatabaseLine(
        path,
        [&](std::string_view line) {
          if (!isSeparatorLine(line)) return true;
          ++separators;
          if (firstOutOfOrder == 0 && (line.size() != 5 || separatorNumber(line) != separators)) {
            firstOutOfOrder = separators;
          }
          return true;
        },
        true);
  } catch (const RunTimeError& error) {
    problems.push_back("the database " + path.string() +
                       " cannot be read: " + describeError(error.code()));
    return;
  }
  if (separators == 0) {
    problems.push_back("the database " + path.string() +
                       " holds no messages: count the messages with command 9 of glimcfg");
    return;
  }
  if (firstOutOfOrder != 0) {
    problems.push_back("separator " + std::to_string(firstOutOfOrder) +
                       " of the database is not @@" + formatMessageNumber(firstOutOfOrder) +
                       ": run command 9 of glimcfg");
  }
  if (record.messageCount != separators) {
    problems.push_back("messageCount is " + std::to_string(record.messageCount) +
                       " but the database holds " + messagesText(separators) +
                       ": run command 9 of glimcfg");
  }
}

void checkDestination(const GlimberFiles& files, std::vector<std::string>& problems) {
  std::filesystem::path directory;
  try {
    directory = destinationDirectory(files);
  } catch (const GlimberFailure& failure) {
    problems.push_back(failure.what());
    return;
  }
  if (::access(directory.c_str(), W_OK) != 0) {
    problems.push_back("the destination " + directory.string() + " is not writable");
  }
  const std::vector<std::string> bulletins = bulletinProblems(files);
  problems.insert(problems.end(), bulletins.begin(), bulletins.end());
  for (const std::filesystem::path& file : {files.colourPath, files.monoPath}) {
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
      problems.push_back("the bulletin " + file.string() + " cannot be replaced (read-only)");
    }
    // Through a link the new file is made where the link ends, outside the destination maybe.
    try {
      const std::filesystem::path target = followLinks(file);
      const std::filesystem::path where = target.parent_path();
      if (target != file && !where.empty() && ::stat(where.c_str(), &st) == 0 &&
          S_ISDIR(st.st_mode) && ::access(where.c_str(), W_OK) != 0) {
        problems.push_back("the bulletin " + file.string() + " is a link into " + where.string() +
                           ", which is not writable");
      }
    } catch (const RunTimeError&) {
      // bulletinProblems has listed it
    }
  }
}

// The run saves nextMessage into GLIMBER.CFG by way of a temporary file beside it.
void checkConfigurationSave(const GlimberFiles& files, std::vector<std::string>& problems) {
  std::filesystem::path config = files.configHostPath;
  std::error_code ec;
  const std::filesystem::path target = std::filesystem::canonical(config, ec);
  if (!ec) config = target;
  struct stat st {};
  // No write bit at all is a read-only file, which both programs refuse, whoever runs them.
  if (::stat(config.c_str(), &st) == 0 &&
      ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(config.c_str(), W_OK) != 0)) {
    problems.push_back(config.string() + " is read-only: the next message cannot be saved");
  }
  std::filesystem::path directory = config.parent_path();
  if (directory.empty()) directory = ".";
  if (::access(directory.c_str(), W_OK) != 0) {
    problems.push_back("the installation directory " + directory.string() +
                       " is not writable: the next message cannot be saved");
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

std::vector<std::string> checkInstallation(const std::string& installDir,
                                           std::vector<std::string>* warnings) {
  std::vector<std::string> problems;
  ConfigRecord record;
  GlimberFiles files;
  try {
    record = readGlimberConfig(installDir + "GLIMBER.CFG");
    files = glimberFiles(installDir, record);
  } catch (const GlimberFailure& failure) {
    problems.push_back(failure.what());
    return problems;
  }

  for (const auto& [label, name] : {std::pair{"colorOutputFile", &record.colorOutputFile},
                                    std::pair{"monoOutputFile", &record.monoOutputFile},
                                    std::pair{"databaseFile", &record.databaseFile}}) {
    if (!isShortFileName(*name)) {
      problems.push_back(std::string(label) + " \"" + cp437ToUtf8(*name) +
                         "\" is not an 8.3 file name");
    }
  }
  if (record.messageCount < 1) {
    problems.push_back("messageCount is " + std::to_string(record.messageCount) +
                       ": count the messages with command 9 of glimcfg");
  } else if (record.nextMessage < 1 || record.nextMessage > record.messageCount) {
    problems.push_back("nextMessage " + std::to_string(record.nextMessage) + " is outside 1.." +
                       std::to_string(record.messageCount));
  }
  const std::vector<std::string> clashes = nameClashes(files);
  problems.insert(problems.end(), clashes.begin(), clashes.end());
  checkDatabase(files, record, problems);
  if (warnings != nullptr) *warnings = messageWarnings(files.databaseHostPath);
  checkDestination(files, problems);
  checkConfigurationSave(files, problems);
  checkDisplayOptions(record, problems);
  const std::vector<std::string> blankLines = blankLineProblems(record);
  problems.insert(problems.end(), blankLines.begin(), blankLines.end());
  return problems;
}

}  // namespace glim
