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
// `glyphs` turns the CP437 bytes into what is written; `lineEnd` follows every row.
std::string colourText(const std::vector<FrameRow>& rows,
                       const std::function<std::string(std::string_view)>& glyphs,
                       std::string_view lineEnd);
std::string colourFileText(const std::vector<FrameRow>& rows);

// The mono file: the rows without any escape sequence and without the two edge rows of the
// coloured block, trailing blanks dropped, CR LF after each.
std::string monoFileText(const std::vector<FrameRow>& rows);

}  // namespace glim
