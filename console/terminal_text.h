#pragma once

#include <functional>
#include <string>

#include "screen.h"

namespace glim {

// The screen as UTF-8 lines, for what stays readable after a program ends: trailing blanks and
// trailing empty rows dropped, every line ending in "\n". With `colors`, each run of cells is
// preceded by colors(first cell of the run) and a blank cell on a background other than black
// is kept; every line ends with colors(Cell{}) (the plain colours) before its "\n".
std::string screenText(const Screen& screen, const std::function<std::string(const Cell&)>& colors);

}  // namespace glim
