#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/screen.h"

namespace glim::test {

// A row as 80 glyphs in UTF-8, so a test compares it with text as the operator reads it.
std::string rowText(const Screen& screen, int row);
// The CP437 bytes of `length` cells from (row, column).
std::string bytesAt(const Screen& screen, int row, int column, int length);
// The CP437 bytes of a row with trailing blanks removed.
std::string rowBytesTrimmed(const Screen& screen, int row);
// All 25 rows in UTF-8 with trailing blanks removed, one per line: for failure messages.
std::string dump(const Screen& screen);

struct Colors {
  int fg;
  int bg;
  bool blink = false;
  bool operator==(const Colors&) const = default;
};
// The colours of a run of cells, or nothing when they differ within the run.
std::optional<Colors> runColors(const Screen& screen, int row, int column, int length);
std::ostream& operator<<(std::ostream& out, const Colors& colors);

}  // namespace glim::test
