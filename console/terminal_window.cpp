#include "terminal_window.h"

namespace glim {
namespace {

// Nothing to see: a blank glyph on black.
bool blankCell(const Cell& cell) {
  return (cell.ch == ' ' || cell.ch == 0 || cell.ch == 255) && cell.bg == 0;
}

}  // namespace

int firstShownRow(const Screen& screen, int terminalRows) {
  if (terminalRows >= Screen::kRows) return 1;
  const CursorState& cursor = screen.cursor();
  if (cursor.visible && cursor.row == Screen::kRows) return 2;
  for (int column = 1; column <= Screen::kColumns; ++column)
    if (!blankCell(screen.cell(Screen::kRows, column))) return 2;
  return 1;
}

}  // namespace glim
