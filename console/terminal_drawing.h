#pragma once

#include <optional>
#include <string_view>

#include "colour_pairs.h"
#include "screen.h"
#include "terminal_window.h"

namespace glim {

// The 80 x 25 screen drawn through curses: only the cells that changed since the last update,
// the cursor in the PC's two shapes, the window of a 24-row terminal, and a notice in place of
// the screen while the terminal is too small.
class TerminalDrawing {
 public:
  static constexpr std::string_view kNotice = "Please enlarge the terminal to at least 80 x 24";

  void setColorMode(ColorMode mode) { colorMode_ = mode; }
  ColorMode colorMode() const { return colorMode_; }

  // Reads the terminal's size, telling curses when it changed.
  void querySize();
  bool tooSmall() const { return rows_ < kMinimumTerminalRows || columns_ < Screen::kColumns; }

  // Shows `screen`, or the notice while the terminal is too small.
  void present(const Screen& screen);
  // The terminal may show anything now (resized, continued): everything is drawn again.
  void redrawAll();
  // curses' cursor has been set from outside (curs_set).
  void cursorSetTo(int mode) { cursorMode_ = mode; }

 private:
  void showNotice();
  void draw(const Screen& screen);
  void setCursor(const CursorState& cursor);
  void writeCell(int row, int column, const Cell& cell);

  ColorMode colorMode_ = ColorMode::None;
  int rows_ = 0;
  int columns_ = 0;
  int cursorMode_ = -1;  // last curs_set value
  int firstRow_ = 1;     // the screen row on the terminal's first row
  bool noticeShown_ = false;
  std::optional<Screen> shown_;   // what the terminal shows now
  std::optional<Screen> wanted_;  // the latest screen asked for
};

}  // namespace glim
