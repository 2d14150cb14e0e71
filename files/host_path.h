#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/environment.h"
#include "base/run_time_error.h"

namespace glim {

// The programs name files the DOS way ("C:\BULLETIN\GLIMBER.CFG") and keep those texts as they
// are; only to open a file is the text mapped onto the host:
// - "\" separates directories (so does "/");
// - a leading drive "X:" stands for the host directory that `drives` gives it (from the
//   environment variable GLM_DRIVE_X; the letter's case does not matter); a drive without one is
//   error 76, raised as UnmappedDrive so that a report can name the variable;
// - a text that holds "/" and no "\" is a host path already ("/srv/bbs/GLIMBER.CFG");
// - each existing component is looked up regardless of letter case, as on DOS: when the exact
//   name is missing but one differing only in case exists, that one is used. Components that do
//   not exist yet keep the name as given.
std::filesystem::path toHostPath(std::string_view dosPath, const DriveMap& drives);

// What one look at a host name found (lstat): its status, or the errno of the look.
struct FileLook {
  struct stat status {};
  int lookErrno = 0;
};
// toHostPath, keeping in `look` what the look-up found at the name it gives, where it looked at
// that very name (it is there as spelled, or nothing is there by any letter case): a caller need
// not look again. Empty where it did not.
std::filesystem::path toHostPath(std::string_view dosPath, const DriveMap& drives,
                                 std::optional<FileLook>& look);

// A directory text as toHostPath maps it; the empty text is the current directory, ".".
std::filesystem::path toHostDirectory(std::string_view dosDirectory, const DriveMap& drives);

// A DOS path on a drive that has no GLM_DRIVE_<letter>: error 76 to whoever counts codes.
class UnmappedDrive : public RunTimeError {
 public:
  explicit UnmappedDrive(char letter) : RunTimeError(kPathNotFound), letter_(letter) {}
  char letter() const { return letter_; }
  // "drive D: has no GLM_DRIVE_D"
  std::string description() const;

 private:
  char letter_;
};

// The text holds "/" and no "\": a host path, written with "/" separators.
bool isHostStylePath(std::string_view text);

// A directory text with a separator at its end, of the kind the text already uses; an empty
// text stays empty (the current directory).
std::string withDirectorySeparator(const std::string& directory);

// A name that stays inside its directory: no "\", "/" or ":", not "." or "..", no control
// byte (a NUL would end it on the host). Long names are allowed.
bool isPlainFileName(std::string_view name);

// Looks up each existing component of `path` regardless of letter case (see toHostPath).
std::filesystem::path resolveLetterCase(const std::filesystem::path& path);
std::filesystem::path resolveLetterCase(const std::filesystem::path& path,
                                        std::optional<FileLook>& look);

}  // namespace glim
