#pragma once

#include <string>
#include <vector>

#include "config/config_record.h"
#include "config/display_options.h"

namespace glim {

// A run of CP437 bytes in one colour pair: foreground 0-15, background 0-7 (PC colours).
struct FrameRun {
  std::string bytes;
  int fg = 7;
  int bg = 0;
  bool operator==(const FrameRun&) const = default;
};

// What a row draws; the mono file leaves out the two edge rows of the coloured block.
enum class FrameRowKind { Blank, GraphicLine, LowerEdge, Preface, Body, UpperEdge };

// The width of a bulletin's rows, in columns.
inline constexpr int kBulletinWidth = 78;

struct FrameRow {
  FrameRowKind kind = FrameRowKind::Blank;
  std::vector<FrameRun> runs;  // none for a blank row
  bool operator==(const FrameRow&) const = default;
};

// The rows that frame one message: leading blank lines, upper graphic line, lower-half-block
// row, the two preface rows, the body rows, upper-half-block row, lower graphic line, trailing
// blank lines. Every row but a blank one is `width` columns wide (78, or 74 beside line numbers).
std::vector<FrameRow> buildFrame(const ConfigRecord& record, const DisplayOptions& options,
                                 bool prefaceUnderline, const std::vector<std::string>& body,
                                 int width);

}  // namespace glim
