#pragma once

#include "screen.h"

namespace glim {

// The fewest terminal rows the 80 x 25 screen can be shown on.
inline constexpr int kMinimumTerminalRows = Screen::kRows - 1;

// The screen row shown on the terminal's first row. A terminal of 25 rows or more shows the
// whole screen from row 1; one of 24 rows shows rows 1-24 while row 25 is blank and the
// visible cursor is not on it, and rows 2-25 otherwise (a preview that has scrolled).
int firstShownRow(const Screen& screen, int terminalRows);

}  // namespace glim
