#pragma once

#include <curses.h>

#include <string>

#include "screen.h"

namespace glim {

// How many of the 16 PC colours the terminal shows: none (bold and reverse stand in), eight
// (bright foregrounds as bold) or all sixteen.
enum class ColorMode { None, Eight, Sixteen };

// Starts curses' colours and sets up a pair for every PC foreground on every background.
ColorMode startColourPairs();

// The curses attributes and colour pair that show a cell.
struct CellLook {
  attr_t attributes = A_NORMAL;
  short pair = 0;
};
CellLook lookOf(const Cell& cell, ColorMode mode);

// The pair that shows PC colours 7 on 0.
short plainPair(ColorMode mode);

// The escape sequence that gives a cell's colours on the normal screen, after the program.
std::string sgrOf(const Cell& cell, ColorMode mode);

}  // namespace glim
