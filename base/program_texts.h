#pragma once

#include <getopt.h>

#include <string>
#include <string_view>

namespace glim {

// What -V/--version prints, the same for the three programs: "glimber (GLIMBER) 5.02" and the
// licence line.
std::string versionText(std::string_view program);

// A usage error, as Debian's tools give it: "glimber: <problem>" and the line that points to
// --help. Written on standard error; the exit status is 2.
inline constexpr int kUsageStatus = 2;
std::string usageErrorText(std::string_view program, std::string_view problem);

// The getopt-style problem ("unrecognized option '--bogus'", "option '--message' requires an
// argument") after getopt_long returned '?' or ':' for `argv`. getopt_long must run with its
// own messages off (opterr 0) and an option string that starts with ':'; every long option
// needs a `val` of its own, 256 or more (a short option is a character of the option string).
std::string getoptProblem(int result, char* const* argv, const option* longOptions);

}  // namespace glim
