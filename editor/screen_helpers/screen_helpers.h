#pragma once

#include <string_view>

#include "console/console.h"

namespace glim {

// The line style of the next framed box; drawBox resets it to Double after every box.
enum class BoxStyle { Double = 1, Single = 2 };

// The error tone: 880 Hz for one clock tick.
void beep(Console& console);

// Prints the text (at most 78 bytes) centred on the current row, then breaks the line.
void printCentered(Console& console, std::string_view text);

// The start column printCentered uses for a text of `length` bytes.
int centeredColumn(int length);

// Draws a frame in `boxStyle` (double lines in colour 12, single lines in colour 15), every
// corner and side followed by a line break. Afterwards the cursor is at (top + 1, left + 1),
// the foreground colour is 7 and boxStyle is Double.
void drawBox(Console& console, BoxStyle& boxStyle, int left, int right, int top, int bottom);

}  // namespace glim
