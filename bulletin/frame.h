#pragma once

#include <string>
#include <vector>

#include "config/config_record.h"
#include "config/display_options.h"

namespace glim {

// A run of CP437 bytes in one colour pair: foreground 0-15, background 0-7 (PC colours).
// `sequence` marks one escape sequence of the message or the preface: the colour file keeps it
// as it stands, the mono file leaves it out, the preview shows its bytes as glyphs.
struct FrameRun {
  std::string bytes;
  int fg = 7;
  int bg = 0;
  bool sequence = false;
  bool operator==(const FrameRun&) const = default;
};

// What a row draws; the mono file leaves out the two edge rows of the coloured block.
enum class FrameRowKind { Blank, GraphicLine, LowerEdge, Preface, Body, UpperEdge };

struct FrameRow {
  FrameRowKind kind = FrameRowKind::Blank;
  std::vector<FrameRun> runs;  // none for a blank row
  bool operator==(const FrameRow&) const = default;
};

// The width of a bulletin row; a body row is a blank, the line's first kBulletinWidth - 2 bytes
// and a blank.
inline constexpr int kBulletinWidth = 78;
// The bytes of a body line that its row shows, between the row's two blanks.
inline constexpr int kShownLineBytes = kBulletinWidth - 2;

// The rows that frame one message: leading blank lines, upper graphic line, lower-half-block
// row, the two preface rows, the body rows, upper-half-block row, lower graphic line, trailing
// blank lines. Every row but a blank one is `width` bytes wide (kBulletinWidth, or less beside
// the preview's line numbers). A body line is cut to its first width - 2 bytes, the preface row to
// width bytes. For the bulletin files an escape sequence that the cut would split is left out
// whole, so no row ends inside one; the preview shows every byte up to the cut.
enum class FrameCut { WholeSequences, Bytes };
std::vector<FrameRow> buildFrame(const ConfigRecord& record, const DisplayOptions& options,
                                 bool prefaceUnderline, const std::vector<std::string>& body,
                                 int width, FrameCut cut = FrameCut::WholeSequences);

// The rows of a caller's screen: a bulletin taller than that scrolls its top away before the
// caller can read it.
inline constexpr int kCallerScreenRows = 24;

// The rows of the bulletin that frames a message of `bodyLines` shown lines (the colour file's,
// the edges of the coloured block included).
int framedRowCount(const ConfigRecord& record, std::size_t bodyLines);

// Whether that bulletin is taller than a caller's screen, and the words that say so ("its
// bulletin is 30 rows tall, taller than the 24 rows of a caller's screen").
bool tallerThanCallersScreen(const ConfigRecord& record, std::size_t bodyLines);
std::string tallBulletinText(const ConfigRecord& record, std::size_t bodyLines);

}  // namespace glim
