#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/environment.h"
#include "files/text_file.h"

namespace glim {

// The message database's format: a text file whose messages each begin with a separator line
// (first two bytes "@@"), numbered by three-digit labels.

// Three-digit labels and the reordering tables stop here.
inline constexpr int kMaxMessages = 999;

// Only the first two bytes decide.
bool isSeparatorLine(std::string_view line);

// The decimal number padded on the left with "0" to three characters (1000 keeps four digits).
std::string formatMessageNumber(int number);

// The last three characters of a separator line read as a decimal number: leading blanks are
// skipped, and a text that does not then begin with a digit gives 0.
int separatorNumber(std::string_view line);

// Reads lines until a separator line has been read or the file is at its end; returns the last
// line read (empty when none could be read).
std::string skipPastSeparator(TextReader& file);

// Positions the file so that the next line read is the first body line of message `number`
// (or the file is at its end). A number of 0 or less leaves the file where it is, which is its
// beginning for a freshly opened file.
void locateMessage(TextReader& file, int number);

// Opens the database at the DOS-style path for reading (error 53 when it is missing); a failure
// names that path.
std::unique_ptr<TextReader> openDatabaseReader(const std::string& dosPath,
                                               const DriveMap& drives = {});

}  // namespace glim
