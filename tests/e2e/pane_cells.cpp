// Reads a tmux pane captured with `capture-pane -p -e` on standard input and prints, for the
// cells from (row, column) on, their text and, when all of them share it, their colours in PC
// numbers: "<text> fg=<0-15|d> bg=<0-15|d> blink=<0|1>" ("d": the terminal's default colour,
// "mixed": the cells differ). Bright colours given as bold are counted as bright.
// Usage: pane_cells ROW COLUMN LENGTH      (rows and columns count from 1)
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Attr {
  int fg = -1;  // ANSI 0-15, -1 default
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool operator==(const Attr&) const = default;
};

struct Cell {
  std::string glyph;
  Attr attr;
};

void applySgr(const std::string& params, Attr& a) {
  std::vector<int> p;
  std::stringstream in(params);
  std::string item;
  while (std::getline(in, item, ';')) p.push_back(item.empty() ? 0 : std::atoi(item.c_str()));
  if (p.empty()) p.push_back(0);
  for (std::size_t i = 0; i < p.size(); ++i) {
    int v = p[i];
    if (v == 0)
      a = Attr{};
    else if (v == 1)
      a.bold = true;
    else if (v == 22)
      a.bold = false;
    else if (v == 5)
      a.blink = true;
    else if (v == 25)
      a.blink = false;
    else if (v >= 30 && v <= 37)
      a.fg = v - 30;
    else if (v == 39)
      a.fg = -1;
    else if (v >= 90 && v <= 97)
      a.fg = v - 90 + 8;
    else if (v >= 40 && v <= 47)
      a.bg = v - 40;
    else if (v == 49)
      a.bg = -1;
    else if (v >= 100 && v <= 107)
      a.bg = v - 100 + 8;
    else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
      (v == 38 ? a.fg : a.bg) = p[i + 2] < 16 ? p[i + 2] : -2;
      i += 2;
    }
  }
}

// ANSI colour to PC colour.
int pcOf(int ansi) {
  static constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsiToPc[ansi & 7] + (ansi & 8);
}

std::string colour(int ansi, bool bold) {
  if (ansi < 0) return "d";
  return std::to_string(pcOf(ansi) | (bold ? 8 : 0));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: pane_cells ROW COLUMN LENGTH < capture\n");
    return 2;
  }
  int row = std::atoi(argv[1]), column = std::atoi(argv[2]), length = std::atoi(argv[3]);
  std::vector<std::vector<Cell>> rows(1);
  Attr attr;
  std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      rows.emplace_back();
      ++i;
    } else if (c == 0x1b && i + 1 < text.size() && text[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < text.size() && !(text[end] >= 0x40 && text[end] <= 0x7e)) ++end;
      if (end < text.size() && text[end] == 'm') applySgr(text.substr(i + 2, end - i - 2), attr);
      i = end + 1;
    } else {
      std::size_t n = c < 0x80 ? 1 : c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : 2;
      rows.back().push_back({text.substr(i, n), attr});
      i += n;
    }
  }
  std::string glyphs;
  bool same = true;
  Attr first;
  for (int k = 0; k < length; ++k) {
    Cell cell{" ", Attr{}};
    if (row - 1 < static_cast<int>(rows.size()) &&
        column - 1 + k < static_cast<int>(rows[row - 1].size()))
      cell = rows[row - 1][column - 1 + k];
    if (k == 0)
      first = cell.attr;
    else if (!(cell.attr == first))
      same = false;
    glyphs += cell.glyph;
  }
  std::printf("%s ", glyphs.c_str());
  if (!same)
    std::printf("mixed\n");
  else
    std::printf("fg=%s bg=%s blink=%d\n", colour(first.fg, first.bold).c_str(),
                colour(first.bg, false).c_str(), first.blink ? 1 : 0);
  return 0;
}
