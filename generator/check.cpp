/*
 * Checks whether an installation is ready for tonight's run and turns the findings into printed
 * lines and an exit status. runCheck chooses the user, lets checkTonight read with that user's
 * rights, then adds the lines that come from the user choice and from the service's sandbox.
 * checkTonight gathers its findings as text in one CheckReport: it takes the lock, settles which
 * configuration file counts, reads the record and then tests names, counts, files and display
 * settings. A failure of the lock or of the configuration ends it early, since the later tests
 * build on both; other findings add up.
 */
#include "generator/check.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "base/cp437.h"
#include "base/host_errors.h"
#include "base/printable.h"
#include "base/run_time_error.h"
#include "bulletin/frame.h"
#include "config/config_record.h"
#include "config/display_options.h"
#include "files/host_path.h"
#include "files/host_user.h"
#include "files/installation_lock.h"
#include "generator/check_user.h"
#include "generator/check_warnings.h"
#include "generator/sandbox_notes.h"
#include "messages/half_done_pair.h"
#include "store/installation_files.h"
#include "store/run_refusals.h"
#include "store/special_files.h"

namespace glim {
namespace {

// Shared by both branches of checkDisplayOptions, so the conflict reads the same whether or not
// the options could be parsed.
constexpr char kAtVariableConflict[] =
    "the preface holds an @-variable while it is underlined or the background is not 40";

// The search starts at index `first`, so a caller can shut out the leading entries of a table:
// with 1 the first code is not accepted. `first` must not exceed N, or the search would start past
// the end.
template <std::size_t N>
bool among(int code, const std::array<int, N>& codes, std::size_t first) {
  return std::find(codes.begin() + static_cast<std::ptrdiff_t>(first), codes.end(), code) !=
         codes.end();
}

void checkDisplayOptions(const ConfigRecord& record, std::vector<std::string>& problems) {
  // Without ten digits there are no fields to test, so this branch ends the function once it has
  // judged what the preface alone can tell.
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
  // The ranges in the last column are only text for the message and take no part in the test, so a
  // change to a code table or to a start index has to be made there too. A graphics colour of 30
  // gives "the graphics colour code 30 is not one of 31-37 or 40-47".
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

// Adds the plural s for every count but one: 0 gives "0 problems", 1 gives "1 problem".
std::string counted(std::size_t count, const char* what) {
  return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

std::string specialFileNote(const SpecialFile& special) {
  const std::string path = special.path.string();
  switch (special.kind) {
    case SpecialKind::Leftover:
      return path + " is left over: " + special.what + "; " + special.fate;
    case SpecialKind::KeptOnPurpose:
      return path + " is kept on purpose: " + special.what + "; " + special.fate;
    case SpecialKind::EditorsOwn:
      return path + " is glimcfg's own: " + special.what + "; " + special.fate;
  }
  // Reached only by a kind without a case above; the note is then the bare path.
  return path;
}

void checkDestination(const InstallationFiles& files, std::vector<std::string>& problems) {
  // When the directory itself fails, that one line stands for all: looking for the bulletins and
  // their replacements in it would add nothing but consequences.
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
  // The split is at the first dot, so a second one lands in the extension and is refused by the
  // loop: "A.B.C" gives base "A" and extension "B.C", which passes the length test but holds a
  // dot.
  const std::size_t dot = name.find('.');
  const std::string base = name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
  // A dot must be followed by something: "README." is refused, "README" is accepted.
  if (dot != std::string::npos && extension.empty()) return false;
  for (char c : base + extension) {
    // The cast keeps bytes from 0x80 up out of the control range where char is signed. A zero byte
    // has to be caught by this first test, because strchr would find it as the end of its list.
    if (static_cast<unsigned char>(c) <= ' ' || std::strchr("\"*+,./:;<=>?[\\]|", c) != nullptr) {
      return false;
    }
  }
  return true;
}

CheckReport checkTonight(const std::string& installDir, const DriveMap& drives) {
  CheckReport report;
  std::vector<std::string>& problems = report.problems;
  // Held for the reads only, as long as a change holds it: a change in progress is waited for.
  LockAttempt lock;
  try {
    lock = tryInstallationLock(toHostDirectory(installDir, drives), kInstallationLockWait);
  } catch (const RunTimeError& error) {
    problems.push_back(installationDirectoryProblem(installDir, error));
    return report;
  }
  // No exception, yet no lock: the installation is reported as busy and nothing is read, as a
  // change could be under way.
  if (!lock.lock) {
    problems.push_back(kInstallationBusy);
    return report;
  }
  // What a killed change left is read as the next run, which settles it first, will read it.
  HalfDonePlan plan;
  try {
    plan = planHalfDonePair(installDir, drives);
  } catch (const RunTimeError&) {
    // What cannot be looked at is named by the reads that follow.
  }
  // With a pending rename the record is read from the first path of that pair instead of
  // GLIMBER.CFG; after a failed look the plan keeps its default value.
  const std::string configPath =
      plan.renamed ? plan.renamed->first.string() : installDir + "GLIMBER.CFG";
  ConfigRecord record;
  try {
    record = readGlimberConfig(configPath, drives);
  } catch (const GlimberFailure& failure) {
    problems.push_back(failure.what());
    return report;
  }
  // Without the paths of the files only the settings themselves can be looked at; a name that
  // is no file name is reported once, here.
  std::optional<InstallationFiles> files;
  try {
    files = installationFiles(installDir, record, drives);
  } catch (const GlimberFailure& failure) {
    problems.push_back(failure.what());
  }

  for (const auto& [label, name] : {std::pair{"colorOutputFile", &record.colorOutputFile},
                                    std::pair{"monoOutputFile", &record.monoOutputFile},
                                    std::pair{"databaseFile", &record.databaseFile}}) {
    // A name that is not even a plain file name is passed over here, which keeps it from being
    // reported twice. "BULLETIN1.ANS" is plain but has nine characters before the dot, so it gets
    // this line.
    if (isPlainFileName(*name) && !isShortFileName(*name)) {
      problems.push_back(std::string(label) + " \"" + cp437ToUtf8(*name) +
                         "\" is not an 8.3 file name");
    }
  }
  const std::vector<std::string> counted = messageCountProblems(record);
  problems.insert(problems.end(), counted.begin(), counted.end());
  // The range is tested only once the count itself has passed, since messageCount is its upper
  // bound: with 12 messages, 13 gives "nextMessage 13 is outside 1..12".
  if (counted.empty() && (record.nextMessage < 1 || record.nextMessage > record.messageCount)) {
    problems.push_back("nextMessage " + std::to_string(record.nextMessage) + " is outside 1.." +
                       std::to_string(record.messageCount));
  }
  // Empty when a file name was refused above; the display options and blank lines after this block
  // need the record alone and are tested either way.
  if (files) {
    for (const auto& found : {nameClashes(*files), databaseProblems(*files, record)}) {
      problems.insert(problems.end(), found.begin(), found.end());
    }
    report.warnings = messageWarnings(files->databaseHostPath, &record);
    checkDestination(*files, problems);
    const std::vector<std::string> save = configurationSaveProblems(*files);
    problems.insert(problems.end(), save.begin(), save.end());
    for (const SpecialFile& special : specialFiles(*files, plan)) {
      report.notes.push_back(specialFileNote(special));
    }
  }
  checkDisplayOptions(record, problems);
  const std::vector<std::string> blankLines = blankLineProblems(record);
  problems.insert(problems.end(), blankLines.begin(), blankLines.end());
  return report;
}

std::vector<std::string> checkInstallation(const std::string& installDir, const DriveMap& drives,
                                           std::vector<std::string>* warnings) {
  CheckReport report = checkTonight(installDir, drives);
  if (warnings != nullptr) *warnings = std::move(report.warnings);
  // A member of a local is not moved on return by itself, hence the explicit move.
  return std::move(report.problems);
}

std::string checkReportText(const CheckReport& report) {
  std::string text;
  // Each line is made printable before its line end is added, so the line end itself stays as it
  // is.
  for (const std::string& problem : report.problems) text += printable(problem) + "\n";
  for (const std::string& warning : report.warnings) {
    text += "warning: " + printable(warning) + "\n";
  }
  for (const std::string& note : report.notes) text += "note: " + printable(note) + "\n";
  // Warnings do not take readiness away: one warning and no problem prints this line and then "1
  // warning, 0 problems".
  if (report.problems.empty()) text += "ready for tonight's run\n";
  if (!report.problems.empty() || !report.warnings.empty()) {
    text += counted(report.warnings.size(), "warning") + ", " +
            counted(report.problems.size(), "problem") + "\n";
  }
  return text;
}

int runCheck(const std::optional<std::string>& user, GlimberIo& io) {
  const std::string installDir = findInstallDir(io.environment);
  const DriveMap& drives = io.environment.drives;
  const CheckUser checkUser = chooseCheckUser(user, installDir, drives, io.service);
  CheckReport report;
  {
    // Lives only in this block, so the chosen user's rights cover checkTonight and are gone before
    // the sandbox notes and the output. It stays empty when no user was chosen, and the caller's
    // own rights apply.
    std::optional<FileRightsOf> rights;
    try {
      if (checkUser.user) rights.emplace(*checkUser.user);
    } catch (const RunTimeError& error) {
      throw GlimberFailure("cannot check for " + checkUser.user->name + ": " +
                           describeError(error.code()));
    }
    report = checkTonight(installDir, drives);
  }
  // The problems of the user choice go first and count towards the exit status: a service user
  // that does not exist gives 1 even if the files are in order.
  report.problems.insert(report.problems.begin(), checkUser.problems.begin(),
                         checkUser.problems.end());
  report.notes.insert(report.notes.begin(), checkUser.notes.begin(), checkUser.notes.end());
  const std::vector<std::string> sandbox = unitSandboxNotes(installDir, drives, io.service);
  report.notes.insert(report.notes.end(), sandbox.begin(), sandbox.end());
  io.out << checkReportText(report);
  return report.problems.empty() ? 0 : 1;
}

}  // namespace glim
