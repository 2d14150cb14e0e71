#pragma once

#include <filesystem>
#include <string>

namespace glim {

// The one mapping of host errors (errno values) onto the programs' run-time error codes:
// a missing file 53, a missing directory 76, a refused access or read-only file system 70, a
// full disk or a file over its size limit 61, a loop of links, a name too long and anything
// else 75. For ENOENT the parent directory
// of `path` decides between 53 (it exists) and 76 (it does not).
int runTimeCodeOf(int err, const std::filesystem::path& path);

// The words for a run-time error code in a one-line report ("not found (error 53)").
std::string describeError(int code);

// The one-line report of a failed write: "cannot write <what>: <the words for code>".
std::string cannotWriteText(const std::string& what, int code);

// Raises RunTimeError with the mapped code.
[[noreturn]] void raiseHostError(int err, const std::filesystem::path& path);

}  // namespace glim
