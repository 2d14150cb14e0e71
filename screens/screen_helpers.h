#pragma once

#include <string_view>

#include "console/console.h"
#include "console/screen.h"

namespace glim {

// The line style of a framed box.
enum class BoxStyle { Double = 1, Single = 2 };

// The error tone: 880 Hz for one clock tick.
void beep(Console& console);

// The widest text that printCentered centres: a column to spare on either side of the screen.
inline constexpr int kCenteredWidth = Screen::kColumns - 2;

// Prints the text (at most kCenteredWidth bytes) centred on the current row, then breaks the line.
void printCentered(Console& console, std::string_view text);

// The start column printCentered uses for a text of `length` bytes.
int centeredColumn(int length);

// Draws a frame in `style` (double lines in colour 12, single lines in colour 15), every
// corner and side followed by a line break. Afterwards the cursor is at (top + 1, left + 1)
// and the foreground colour is 7.
void drawBox(Console& console, BoxStyle style, int left, int right, int top, int bottom);

}  // namespace glim
