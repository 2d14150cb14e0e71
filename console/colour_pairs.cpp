#include "colour_pairs.h"

#include "terminal_description.h"

namespace glim {
namespace {

// PC colour order to the terminal's (ANSI) order.
constexpr short kPcToAnsi[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// The colour pair of PC colours fg (0-15) on bg (0-7): fg * 8 + bg, with 7 on 0 and 0 on 0
// swapped so that pair 0, the one curses falls back to, is 7 on 0.
constexpr short pairOf(int fg, int bg) {
  int pair = fg * 8 + bg;
  return static_cast<short>(pair == 7 * 8 ? 0 : pair == 0 ? 7 * 8 : pair);
}

}  // namespace

ColorMode startColourPairs() {
  ColorMode mode = ColorMode::None;
  if (has_colors() && start_color() == OK) {
    if (COLORS >= 16 && COLOR_PAIRS >= 128)
      mode = ColorMode::Sixteen;
    else if (COLORS >= 8 && COLOR_PAIRS >= 64)
      mode = ColorMode::Eight;
  }
  if (mode != ColorMode::None) {
    // Pair 0 is the PC's usual 7 on 0 (grey on black, also the colour of blank space): curses
    // returns to pair 0 after every update, which then costs nothing when the last cell drawn
    // was in that colour, as a typed character is. Its pair number goes to 0 on 0.
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    int foregrounds = mode == ColorMode::Sixteen ? 16 : 8;
    for (int fg = 0; fg < foregrounds; ++fg)
      for (int bg = 0; bg < 8; ++bg)
        if (pairOf(fg, bg) != 0)
          init_pair(pairOf(fg, bg), static_cast<short>(kPcToAnsi[fg & 7] + (fg & 8)),
                    kPcToAnsi[bg]);
  }
  return mode;
}

short plainPair(ColorMode mode) { return mode == ColorMode::None ? 0 : pairOf(7, 0); }

CellLook lookOf(const Cell& cell, ColorMode mode) {
  CellLook look;
  look.attributes = cell.blink ? A_BLINK : A_NORMAL;
  switch (mode) {
    case ColorMode::Sixteen:
      look.pair = pairOf(cell.fg, cell.bg & 7);
      break;
    case ColorMode::Eight:
      look.pair = pairOf(cell.fg & 7, cell.bg & 7);
      if (cell.fg & 8) look.attributes |= A_BOLD;
      break;
    case ColorMode::None:
      if (cell.fg & 8) look.attributes |= A_BOLD;
      if (cell.bg == 7) look.attributes |= A_REVERSE;
      break;
  }
  return look;
}

std::string sgrOf(const Cell& cell, ColorMode mode) {
  std::string out = capOrEmpty("sgr0");
  if (cell.fg == 7 && cell.bg == 0 && !cell.blink) return out;  // plain text
  if (cell.blink) appendCap(out, "blink");
  if (mode == ColorMode::None) {
    if (cell.fg & 8) appendCap(out, "bold");
    return out;
  }
  int fg = kPcToAnsi[cell.fg & 7];
  if (mode == ColorMode::Sixteen)
    fg += cell.fg & 8;
  else if (cell.fg & 8)
    appendCap(out, "bold");
  const char* setaf = tigetstr("setaf");
  const char* setab = tigetstr("setab");
  if (setaf != nullptr && setaf != reinterpret_cast<const char*>(-1)) out += tiparm(setaf, fg);
  if (setab != nullptr && setab != reinterpret_cast<const char*>(-1))
    out += tiparm(setab, static_cast<int>(kPcToAnsi[cell.bg & 7]));
  return out;
}

}  // namespace glim
