/*
 * Turns screen cells into text and colours that tests can compare; the text functions all build on
 * bytesAt, and conversion to UTF-8 comes last.
 */
#include "tests/support/screen_text.h"

#include <ostream>

#include "base/cp437.h"

namespace glim::test {

std::string rowText(const Screen& screen, int row) {
  return cp437ToUtf8(bytesAt(screen, row, 1, Screen::kColumns));
}

std::string bytesAt(const Screen& screen, int row, int column, int length) {
  std::string out;
  // Clipped at the right edge: column 78 with length 5 gives three bytes.
  for (int c = column; c < column + length && c <= Screen::kColumns; ++c) {
    out += static_cast<char>(screen.cell(row, c).ch);
  }
  return out;
}

std::string rowBytesTrimmed(const Screen& screen, int row) {
  std::string bytes = bytesAt(screen, row, 1, Screen::kColumns);
  while (!bytes.empty() && bytes.back() == ' ') bytes.pop_back();
  return bytes;
}

std::string dump(const Screen& screen) {
  std::string out;
  for (int row = 1; row <= Screen::kRows; ++row) {
    // Trimmed as bytes first; a blank row still gives an empty line, so line numbers match screen
    // rows.
    out += cp437ToUtf8(rowBytesTrimmed(screen, row));
    out += '\n';
  }
  return out;
}

// Unlike bytesAt this does not clip, so the run must lie within the row. Blank cells count too,
// and length 0 gives the first cell's colours.
std::optional<Colors> runColors(const Screen& screen, int row, int column, int length) {
  const Cell& first = screen.cell(row, column);
  for (int c = column; c < column + length; ++c) {
    const Cell& cell = screen.cell(row, c);
    if (cell.fg != first.fg || cell.bg != first.bg || cell.blink != first.blink)
      return std::nullopt;
  }
  return Colors{first.fg, first.bg, first.blink};
}

std::ostream& operator<<(std::ostream& out, const Colors& colors) {
  return out << "fg " << colors.fg << " bg " << colors.bg << (colors.blink ? " blink" : "");
}

}  // namespace glim::test
