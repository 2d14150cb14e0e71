/*
 * Turns the cell grid into text row by row: each row is measured from the right for its last cell
 * worth keeping, then written from the left.
 */
#include "terminal_text.h"

#include "base/cp437.h"

namespace glim {
namespace {

bool blankGlyph(const Cell& cell) { return cell.ch == ' ' || cell.ch == 0 || cell.ch == 255; }

}  // namespace

std::string screenText(const Screen& screen,
                       const std::function<std::string(const Cell&)>& colors) {
  auto isBlank = [&](const Cell& cell) { return blankGlyph(cell) && (!colors || cell.bg == 0); };
  std::string text;
  std::string pendingRows;  // empty rows, written only when a later row has text
  for (int row = 1; row <= Screen::kRows; ++row) {
    int last = Screen::kColumns;
    while (last > 0 && isBlank(screen.cell(row, last))) --last;
    if (last == 0) {
      // With text on rows 1 and 4 only, two newlines are held and written before row 4; those held
      // after it are dropped.
      pendingRows += '\n';
      continue;
    }
    text += pendingRows;
    pendingRows.clear();
    // Empty again on each row, because the row before ended in the plain colours.
    std::optional<Cell> previous;
    for (int column = 1; column <= last; ++column) {
      const Cell& cell = screen.cell(row, column);
      if (colors && (!previous || previous->fg != cell.fg || previous->bg != cell.bg ||
                     previous->blink != cell.blink))
        text += colors(cell);
      previous = cell;
      text += cp437GlyphUtf8(cell.ch);
    }
    if (colors) text += colors(Cell{});
    text += '\n';
  }
  return text;
}

}  // namespace glim
