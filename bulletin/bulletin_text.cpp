/*
 * Turns framed bulletin rows into text for the colour file, the mono file and the operator's
 * terminal. The colour file and the terminal share one row walk and differ in glyph conversion and
 * line end. The terminal line function instead rescans raw bytes for escape sequences, since a
 * stored line has no runs.
 */
#include "bulletin/bulletin_text.h"

#include "base/cp437.h"
#include "bulletin/escape_sequence.h"
#include "config/display_options.h"

namespace glim {

std::string sgrFor(int fg, int bg) {
  const int fgCode = foregroundCodes[static_cast<std::size_t>(fg & 15)];
  const int bgCode = backgroundCodes[static_cast<std::size_t>(bg & 7)];
  std::string sgr = "\x1b[0;";
  // Table codes from 40 up mark bright foregrounds: 44 becomes "1;34".
  if (fgCode >= 40) {
    sgr += "1;" + std::to_string(fgCode - 10);
  } else {
    sgr += std::to_string(fgCode);
  }
  return sgr + ";" + std::to_string(bgCode) + "m";
}

std::string colourText(const std::vector<FrameRow>& rows,
                       const std::function<std::string(std::string_view)>& glyphs,
                       std::string_view lineEnd) {
  std::string text;
  for (const FrameRow& row : rows) {
    // No run has colour -1, so each row's first run selects its colours again after the previous
    // row's reset.
    int fg = -1;
    int bg = -1;
    for (const FrameRun& run : row.runs) {
      if (run.fg != fg || run.bg != bg) {
        text += sgrFor(run.fg, run.bg);
        fg = run.fg;
        bg = run.bg;
      }
      text += glyphs(run.bytes);
    }
    text += "\x1b[0m";
    text += lineEnd;
  }
  return text;
}

std::string colourFileText(const std::vector<FrameRow>& rows) {
  return colourText(
      rows, [](std::string_view bytes) { return std::string(bytes); }, "\r\n");
}

std::string terminalText(const std::vector<FrameRow>& rows) {
  // Only a run of its own begins with ESC: every ESC of a message begins a sequence.
  return colourText(
      rows,
      [](std::string_view bytes) {
        return isColourSequence(bytes) ? std::string(bytes) : cp437ToUtf8(bytes);
      },
      "\n");
}

std::string terminalLine(std::string_view line) {
  std::string text;
  std::size_t plain = 0;  // where the bytes shown as glyphs begin
  for (std::size_t at = 0; at < line.size();) {
    if (line[at] != kEscape) {
      ++at;
      continue;
    }
    const std::size_t length = escapeSequenceLength(line.substr(at));
    const std::string_view sequence = line.substr(at, length);
    // Any other sequence stays in the pending plain bytes and is later converted whole, ESC
    // included; a colour sequence inside it is not acted on.
    if (isColourSequence(sequence)) {
      text += cp437ToUtf8(line.substr(plain, at - plain));
      text += sequence;
      plain = at + length;
    }
    at += length;
  }
  return text + cp437ToUtf8(line.substr(plain));
}

std::string monoFileText(const std::vector<FrameRow>& rows) {
  std::string text;
  for (const FrameRow& row : rows) {
    if (row.kind == FrameRowKind::LowerEdge || row.kind == FrameRowKind::UpperEdge) continue;
    std::string line;
    for (const FrameRun& run : row.runs) {
      if (!run.sequence) line += run.bytes;
    }
    // For an all-blank line the search gives npos, and npos + 1 wraps to 0, so everything is
    // erased.
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + "\r\n";
  }
  return text;
}

}  // namespace glim
