/*
 * Turns bytes and cursor requests into changes of a grid of cells. Text enters through write,
 * which acts on control codes, or writeGlyphs, which does not; both store cells through putGlyph,
 * which advances the cursor and wraps or scrolls through newLine. The cursor stays inside the
 * grid, so putGlyph indexes cells without a check.
 */
#include "screen.h"

#include "base/run_time_error.h"

namespace glim {

Screen::Screen() { clearScreen(); }

Cell Screen::blankCell() const {
  return Cell{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_), blink_};
}

void Screen::clearScreen() {
  for (auto& row : cells_) row.fill(blankCell());
  cursor_.row = 1;
  cursor_.column = 1;
}

void Screen::locate(std::optional<int> row, std::optional<int> column) {
  int r = row.value_or(cursor_.row);
  int c = column.value_or(cursor_.column);
  // Both values are checked before either is stored, so a refused call leaves the cursor where it
  // was.
  if (r < 1 || r > kRows || c < 1 || c > kColumns) throw RunTimeError(kIllegalFunctionCall);
  cursor_.row = r;
  cursor_.column = c;
}

void Screen::cursorShape(int start, int stop) {
  cursor_.startLine = start;
  cursor_.stopLine = stop;
}

void Screen::setColor(std::optional<int> foreground, std::optional<int> background) {
  if (foreground && (*foreground < 0 || *foreground > 31)) throw RunTimeError(kIllegalFunctionCall);
  if (background && (*background < 0 || *background > 15)) throw RunTimeError(kIllegalFunctionCall);
  if (foreground) {
    // 20 gives colour 4 with blinking on; 4 gives the same colour and turns blinking off.
    fg_ = *foreground % 16;
    blink_ = *foreground >= 16;
  }
  if (background) bg_ = *background % 8;
}

void Screen::scrollUp() {
  for (int r = 0; r + 1 < kRows; ++r) cells_[r] = cells_[r + 1];
  cells_[kRows - 1].fill(blankCell());
}

void Screen::newLine() {
  cursor_.column = 1;
  if (cursor_.row == kRows) {
    scrollUp();
  } else {
    ++cursor_.row;
  }
}

void Screen::putGlyph(std::uint8_t ch) {
  Cell& cell = cells_[cursor_.row - 1][cursor_.column - 1];
  cell = blankCell();
  cell.ch = ch;
  // The wrap comes at once, not with the next glyph, so a glyph in the last column of the last row
  // scrolls the screen.
  if (cursor_.column == kColumns) {
    newLine();
  } else {
    ++cursor_.column;
  }
}

int Screen::write(std::string_view text) {
  int bells = 0;
  int room = kColumns - cursor_.column + 1;
  // Text too long for the rest of the row but not for a whole one starts on a new row: at column
  // 75 there is room for 6 bytes, so 7 break first. Control codes count as bytes here.
  if (static_cast<int>(text.size()) > room && text.size() <= kColumns) newLine();
  for (unsigned char ch : text) {
    switch (ch) {
      case 7:
        ++bells;
        break;
      case 9: {
        // Stops are at columns 2, 10, 18 and so on: column 1 gets one space, column 2 eight.
        // Adding 8 keeps the remainder from going negative in column 1.
        int spaces = 8 - (((cursor_.column - 2) % 8) + 8) % 8;
        for (int i = 0; i < spaces; ++i) putGlyph(' ');
        break;
      }
      case 10:
      case 13:
        newLine();
        break;
      case 11:
        cursor_.row = 1;
        cursor_.column = 1;
        break;
      case 12:
        clearScreen();
        break;
      case 28:
        if (cursor_.column < kColumns) {
          ++cursor_.column;
        } else if (cursor_.row < kRows) {
          ++cursor_.row;
          cursor_.column = 1;
        }
        break;
      case 29:
        if (cursor_.column > 1) {
          --cursor_.column;
        } else if (cursor_.row > 1) {
          --cursor_.row;
          cursor_.column = kColumns;
        }
        break;
      case 30:
        if (cursor_.row > 1) --cursor_.row;
        break;
      case 31:
        if (cursor_.row < kRows) ++cursor_.row;
        break;
      default:
        putGlyph(ch);
    }
  }
  return bells;
}

void Screen::writeGlyphs(std::string_view text) {
  for (unsigned char ch : text) putGlyph(ch);
}

void Screen::writeSpaces(int n) {
  // The count wraps like a byte before the row width is taken off: -1 becomes 255 and writes 15
  // spaces, while 80 writes none.
  int count = ((n % 256) + 256) % 256 % 80;
  for (int i = 0; i < count; ++i) putGlyph(' ');
}

}  // namespace glim
