#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/environment.h"
#include "store/glimber_io.h"

namespace glim {

// What --check found. Problems would make tonight's run fail or look wrong; warnings are what the
// messages hold that callers will not see as it was meant; notes are neither, are not counted
// and leave the exit status as it is. Each part of the check adds its own lines.
struct CheckReport {
  std::vector<std::string> problems;
  std::vector<std::string> warnings;
  std::vector<std::string> notes;
};

// Everything that would make tonight's run from `installDir` fail or look wrong, with the
// caller's rights: under the installation lock, taken as a change takes it (so that a change in
// progress is never seen half done), for reads only. Writes nothing; what a killed program left
// is noted with what the next run will do with it, and read as that run will read it.
CheckReport checkTonight(const std::string& installDir, const DriveMap& drives);

// The problems of checkTonight, one line each; empty when there is nothing. `warnings`, when
// given, receives its warnings.
std::vector<std::string> checkInstallation(const std::string& installDir, const DriveMap& drives,
                                           std::vector<std::string>* warnings = nullptr);

// The report as --check prints it: the problems, the warnings ("warning: "), the notes
// ("note: "), "ready for tonight's run" when there is no problem, and after any warning or
// problem the count of both ("2 warnings, 1 problem"). No line holds a control byte.
std::string checkReportText(const CheckReport& report);

// glimber --check: for the user of tonight's run (see chooseCheckUser), with `user` from --user.
// Returns the exit status: 0 without problems, 1 with.
int runCheck(const std::optional<std::string>& user, GlimberIo& io);

// A DOS file name: one to eight characters, optionally a dot and one to three more, none of
// them a blank or a character DOS refuses in names.
bool isShortFileName(const std::string& name);

}  // namespace glim
