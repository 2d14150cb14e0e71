/*
 * Checks that the generator's files and the editor's preview draw the same frame. Each case writes
 * one configuration and one database, runs the generator on message 2, then opens the preview in
 * the editor. The colour file is split into rows and decoded into cells, which are compared with
 * the screen cell by cell. The mono text is then derived from the same cells, so one decoding
 * serves both comparisons. The generator has to run before the files are read, and the editor
 * before the screen is.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/environment.h"
#include "generator/glimber.h"
#include "tests/support/editor_fixture.h"

namespace glim {
namespace {

// ANSI colour n (30 + n, 40 + n) as a PC colour number: black, red, green, brown, blue,
// magenta, cyan, grey.
constexpr int kPcColourOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The cells one row of the colour file draws, from its SGR sequences.
std::vector<Cell> decodeRow(const std::string& row, bool& reset) {
  std::vector<Cell> cells;
  // A row starts out grey on black, the same state that code 0 returns to.
  int fg = 7, bg = 0;
  bool bold = false;
  reset = false;
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (row[i] != '\x1b') {
      // Bold is added only when a cell is drawn, so 1;33 and 33;1 both give brown 6 + 8 = 14.
      cells.push_back({static_cast<std::uint8_t>(row[i]),
                       static_cast<std::uint8_t>(fg + (bold ? 8 : 0)),
                       static_cast<std::uint8_t>(bg), false});
      continue;
    }
    const std::size_t end = row.find('m', i);
    EXPECT_EQ(row.substr(i, 2), "\x1b[");
    std::stringstream params(row.substr(i + 2, end - i - 2));
    std::string param;
    while (std::getline(params, param, ';')) {
      const int code = std::stoi(param);
      if (code == 0) {
        fg = 7, bg = 0, bold = false;
      } else if (code == 1) {
        bold = true;
      } else if (code >= 30 && code <= 37) {
        fg = kPcColourOfAnsi[code - 30];
      } else if (code >= 40 && code <= 47) {
        bg = kPcColourOfAnsi[code - 40];
      } else {
        ADD_FAILURE() << "SGR " << code;
      }
    }
    // Each sequence overwrites the flag, so it ends up true only if the row's last bytes are
    // exactly the reset.
    reset = end + 1 == row.size() && row.substr(i) == "\x1b[0m";
    // This leaves i on the final m, and the loop's increment steps past it.
    i = end;
  }
  return cells;
}

std::vector<std::string> splitRows(const std::string& text) {
  std::vector<std::string> rows;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    rows.push_back(text.substr(start, end - start));
  }
  // After the loop start is just past the last CR LF, so it equals the size only if no text
  // follows. Empty text passes with no rows.
  EXPECT_EQ(start, text.size()) << "the last row has no CR LF";
  return rows;
}

struct FrameCase {
  const char* name;
  std::string displayOptions;
  std::string preface;
  int leading;
  int trailing;
};

// Listed by name, not as a byte dump.
void PrintTo(const FrameCase& c, std::ostream* out) { *out << c.name; }

// The fixture supplies the screen, the keys and the files; the parameter supplies the frame to
// draw.
class FrameAgainstPreview : public test::EditorFixture,
                            public ::testing::WithParamInterface<FrameCase> {};

TEST_P(FrameAgainstPreview, ColourFileRowsAreThePreviewCellsAndMonoTheirBytes) {
  const FrameCase& c = GetParam();
  ConfigRecord r = test::sampleRecord();
  r.colorOutputFile = "BLT.ANS";
  r.monoOutputFile = "BLT.TXT";
  r.destinationPath = "";
  r.displayOptions = c.displayOptions;
  r.prefaceText = c.preface;
  r.leadingBlankLines = static_cast<std::int16_t>(c.leading);
  r.trailingBlankLines = static_cast<std::int16_t>(c.trailing);
  // Both programs must draw message 2: the generator is told on its command line, the editor gets
  // only the record and the P key.
  r.messageCount = 2;
  r.nextMessage = 2;
  writeConfigFile(r);
  // The message has glyph bytes, an empty line and 90 x's, more than the 78 cells a row may have,
  // so the cut is compared too.
  writeFile("GLIMBER.DAT",
            "@@001\r\nnot this one\r\n@@002\r\n"
            "A line of the message \xB1\xDB with glyphs\r\n\r\n" +
                std::string(90, 'x') + "\r\n@@003\r\n");

  std::ostringstream out, err;
  GlimberIo io{out, err, hostFileOps(), 1};
  io.environment = readEnvironment();
  ASSERT_EQ(runGlimber({"--message", "2"}, io), 0) << err.str();
  press("P");
  ASSERT_EQ(run(), std::nullopt);

  const std::vector<std::string> rows = splitRows(readFile("BLT.ANS"));
  // The frame starts on screen row 2 and the help row comes after it, within 25 rows. The tallest
  // case has 6 + 6 blank lines, 3 body rows, 2 for the preface, 2 lines and 2 edges: 21 rows, help
  // on row 23.
  ASSERT_LE(rows.size() + 2, 25u);
  // The help row follows the frame's rows directly.
  EXPECT_EQ(test::bytesAt(screen(), static_cast<int>(rows.size()) + 2, 1, 8),
            std::string(8, '\xB0'))
      << test::dump(screen());
  std::vector<std::string> expectedMono;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i + 2));
    bool reset = false;
    std::vector<Cell> cells = decodeRow(rows[i], reset);
    EXPECT_TRUE(reset) << rows[i];
    ASSERT_LE(cells.size(), 78u);
    std::string bytes;
    // Columns past the decoded cells, 79 and 80 among them, must hold a default cell.
    for (int column = 1; column <= 80; ++column) {
      const Cell expected = column <= static_cast<int>(cells.size())
                                ? cells[static_cast<std::size_t>(column - 1)]
                                : Cell{};
      EXPECT_EQ(screen().cell(static_cast<int>(i) + 2, column), expected) << "column " << column;
    }
    for (const Cell& cell : cells) bytes += static_cast<char>(cell.ch);
    // Edge rows are left out of the mono file, but a graphic line can consist of the same half
    // blocks, so position tells them apart. With 11 rows and one blank line on each side, the
    // graphic lines are rows 1 and 9 counted from 0; a full row of half blocks elsewhere, or with
    // graphics off, is an edge.
    const bool edge =
        !bytes.empty() && (bytes == std::string(78, '\xDC') || bytes == std::string(78, '\xDF'));
    const bool graphicLine = i == static_cast<std::size_t>(c.leading) ||
                             i + 1 == rows.size() - static_cast<std::size_t>(c.trailing);
    const bool graphicsOn = c.displayOptions[1] == '1';
    if (edge && !(graphicsOn && graphicLine)) continue;
    // For an all-blank row the search gives npos, and npos + 1 is 0, so the whole row is erased
    // and an empty line remains.
    bytes.erase(bytes.find_last_not_of(' ') + 1);
    expectedMono.push_back(bytes);
  }
  std::string mono;
  for (const std::string& line : expectedMono) mono += line + "\r\n";
  EXPECT_EQ(readFile("BLT.TXT"), mono);
}

// The last argument names each test after its case; gtest accepts only letters, digits and
// underscores there, and the names must be unique.
INSTANTIATE_TEST_SUITE_P(
    Styles, FrameAgainstPreview,
    ::testing::Values(FrameCase{"style0", "0136374244", "Today's GLIMBER:", 1, 1},
                      FrameCase{"style1", "1146334741", "Today's GLIMBER:", 1, 1},
                      FrameCase{"style2", "2131374542", "Today's GLIMBER:", 1, 1},
                      FrameCase{"style3", "3137303746", "Today's GLIMBER:", 1, 1},
                      FrameCase{"style4", "4133364143", "Today's GLIMBER:", 1, 1},
                      FrameCase{"style5", "5147374045", "Today's GLIMBER:", 1, 1},
                      FrameCase{"graphicsOffBg40", "0036373740", "Today's GLIMBER:", 1, 1},
                      FrameCase{"graphicsOffBg44", "0036373744", "Today's GLIMBER:", 1, 1},
                      FrameCase{"notUnderlined", "1136373744", "\x15Plain preface", 1, 1},
                      FrameCase{"emptyPreface", "1136373744", "", 1, 1},
                      FrameCase{"blankLines0", "1136373744", "Today's GLIMBER:", 0, 0},
                      FrameCase{"blankLines6", "1136373744", "Today's GLIMBER:", 6, 6}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace glim
