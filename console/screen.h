#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace glim {

// One character cell of the PC text screen.
struct Cell {
  std::uint8_t ch = ' ';  // code page 437 byte
  std::uint8_t fg = 7;    // 0-15
  std::uint8_t bg = 0;    // 0-7
  bool blink = false;
  bool operator==(const Cell&) const = default;
};

struct CursorState {
  int row = 1;     // 1-25
  int column = 1;  // 1-80
  bool visible = false;
  int startLine = 6;
  int stopLine = 7;
  bool operator==(const CursorState&) const = default;
};

// The 80 x 25 PC text screen: the cell grid, the current colour and the cursor. It carries out
// the console's drawing rules exactly and raises run-time error 5 for a refused position or
// colour. It knows nothing of terminals.
class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  Screen();

  void clearScreen();
  // An omitted argument keeps its value; a position off the screen is error 5.
  void locate(std::optional<int> row, std::optional<int> column);
  void showCursor(bool on) { cursor_.visible = on; }
  void cursorShape(int start, int stop);
  // Foreground 0-31 (16-31 blinking), background 0-15 (shown mod 8); others are error 5.
  void setColor(std::optional<int> foreground, std::optional<int> background);
  // Writes the bytes with the console's control codes. Returns how many bell codes (7) it met,
  // for the caller to sound.
  int write(std::string_view text);
  // Shows every byte as its glyph, control codes included (text read from files), moving the
  // cursor right as `write` does; no control code acts and no line break is added first.
  void writeGlyphs(std::string_view text);
  void newLine();
  void writeSpaces(int n);

  int cursorRow() const { return cursor_.row; }
  int cursorColumn() const { return cursor_.column; }
  const CursorState& cursor() const { return cursor_; }
  // Rows and columns count from 1.
  const Cell& cell(int row, int column) const { return cells_[row - 1][column - 1]; }
  int foreground() const { return fg_; }
  int background() const { return bg_; }
  bool blinking() const { return blink_; }

 private:
  void putGlyph(std::uint8_t ch);
  void scrollUp();
  Cell blankCell() const;

  std::array<std::array<Cell, kColumns>, kRows> cells_;
  CursorState cursor_;
  int fg_ = 7;
  int bg_ = 0;
  bool blink_ = false;
};

}  // namespace glim
