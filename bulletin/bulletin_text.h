#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bulletin/frame.h"

namespace glim {

// The SGR sequence that selects a colour pair: ESC "[0;" then, for a bright foreground, "1;",
// then the foreground code 30-37 and the background code 40-47, then "m". It starts from a reset,
// so it never depends on what came before.
std::string sgrFor(int fg, int bg);

// The colour file: every run of a row behind the SGR sequence of its colours (only where they
// change), the row closed by ESC "[0m" and CR LF. A blank row is only the reset and CR LF.
// The message's own escape sequences stand where they are. `glyphs` turns the bytes of each run
// into what is written; `lineEnd` follows every row.
std::string colourText(const std::vector<FrameRow>& rows,
                       const std::function<std::string(std::string_view)>& glyphs,
                       std::string_view lineEnd);
std::string colourFileText(const std::vector<FrameRow>& rows);

// The colour file for the operator's UTF-8 terminal: glyphs as UTF-8, LF line ends. Of the
// message's own sequences only those that select colours work there; any other one shows as
// glyphs, so that a message cannot move the cursor, retitle the window or make the terminal
// answer.
std::string terminalText(const std::vector<FrameRow>& rows);

// One line of a colour file as it stands on the disk, for the same terminal: its SGR sequences
// as they stand, every other byte (an escape sequence's included) as its glyph in UTF-8.
std::string terminalLine(std::string_view line);

// The mono file: the rows without any escape sequence (the message's own ones included) and
// without the two edge rows of the coloured block, trailing blanks dropped, CR LF after each.
std::string monoFileText(const std::vector<FrameRow>& rows);

}  // namespace glim
