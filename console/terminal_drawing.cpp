#include "terminal_drawing.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

#include "base/cp437.h"

namespace glim {

void TerminalDrawing::querySize() {
  winsize size{};
  int rows = LINES;
  int columns = COLS;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows = size.ws_row;
    columns = size.ws_col;
  }
  if (rows != LINES || columns != COLS) resizeterm(rows, columns);
  rows_ = rows;
  columns_ = columns;
}

void TerminalDrawing::present(const Screen& screen) {
  wanted_ = screen;
  if (tooSmall()) {
    if (!noticeShown_) showNotice();
    return;
  }
  draw(screen);
}

void TerminalDrawing::redrawAll() {
  querySize();
  shown_.reset();
  noticeShown_ = false;
  clearok(curscr, TRUE);
  erase();
  if (tooSmall())
    showNotice();
  else if (wanted_)
    draw(*wanted_);
  else
    refresh();
}

void TerminalDrawing::showNotice() {
  erase();
  attrset(COLOR_PAIR(plainPair(colorMode_)));
  static constexpr std::string_view kLines[] = {kNotice.substr(0, 27), kNotice.substr(28)};
  // On one row when it fits with a column to spare: a write into the last column may wrap.
  if (columns_ > static_cast<int>(kNotice.size())) {
    mvaddnstr(0, 0, kNotice.data(), columns_);
  } else {
    for (int i = 0; i < 2; ++i)
      mvaddnstr(i, 0, kLines[i].data(), std::min(columns_, static_cast<int>(kLines[i].size())));
  }
  attrset(A_NORMAL);
  curs_set(0);
  cursorMode_ = 0;
  refresh();
  noticeShown_ = true;
  shown_.reset();
}

// `row` is the terminal's row, from 1.
void TerminalDrawing::writeCell(int row, int column, const Cell& cell) {
  wchar_t text[2] = {static_cast<wchar_t>(cp437ToUnicode(cell.ch)), 0};
  CellLook look = lookOf(cell, colorMode_);
  cchar_t glyph;
  setcchar(&glyph, text, look.attributes, look.pair, nullptr);
  mvadd_wch(row - 1, column - 1, &glyph);
}

void TerminalDrawing::setCursor(const CursorState& cursor) {
  // A tall shape (a block) is the "very visible" cursor; the usual underline shapes (6-7 on
  // colour, 11-12 on monochrome) are the normal one.
  int row = cursor.row - firstRow_ + 1;
  bool shown = cursor.visible && row >= 1;  // not on the row the window leaves out
  int mode = !shown ? 0 : (cursor.stopLine - cursor.startLine >= 3 ? 2 : 1);
  if (mode != cursorMode_) {
    if (curs_set(mode) == ERR && mode == 2) curs_set(1);
    cursorMode_ = mode;
  }
  move(std::max(row, 1) - 1, cursor.column - 1);
}

void TerminalDrawing::draw(const Screen& screen) {
  noticeShown_ = false;
  int firstRow = firstShownRow(screen, rows_);
  if (firstRow != firstRow_) {
    firstRow_ = firstRow;
    shown_.reset();  // every terminal row now shows another screen row
  }
  int lastRow = std::min(Screen::kRows, firstRow_ + rows_ - 1);
  for (int row = firstRow_; row <= lastRow; ++row)
    for (int column = 1; column <= Screen::kColumns; ++column)
      if (!shown_ || !(shown_->cell(row, column) == screen.cell(row, column)))
        writeCell(row - firstRow_ + 1, column, screen.cell(row, column));
  setCursor(screen.cursor());
  refresh();
  shown_ = screen;
}

}  // namespace glim
