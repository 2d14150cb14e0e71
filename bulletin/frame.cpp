#include "bulletin/frame.h"

#include <algorithm>
#include <string_view>

#include "base/pc_colors.h"
#include "bulletin/escape_sequence.h"

namespace glim {
namespace {

constexpr char kLowerHalfBlock = '\xDC';
constexpr char kUpperHalfBlock = '\xDF';

FrameRow filledRow(FrameRowKind kind, char ch, int width, int fg, int bg) {
  return {kind, {{std::string(static_cast<std::size_t>(width), ch), fg, bg}}};
}

// `lead`, then `text` cut to `cut` bytes, filled with blanks to `width`; the escape sequences
// of the text are runs of their own. They count towards the cut and the width, as the preview
// shows their bytes. With FrameCut::Bytes the cut falls wherever it falls.
FrameRow textRow(FrameRowKind kind, std::string_view lead, std::string_view text, std::size_t cut,
                 int width, int fg, int bg, FrameCut how) {
  FrameRow row{kind, {}};
  std::string plain(lead);
  std::size_t kept = 0;
  while (kept < text.size() && kept < cut) {
    if (text[kept] != kEscape || how == FrameCut::Bytes) {
      plain += text[kept++];
      continue;
    }
    const std::size_t length = escapeSequenceLength(text.substr(kept));
    if (kept + length > cut) break;
    if (!plain.empty()) row.runs.push_back({std::move(plain), fg, bg});
    plain.clear();
    row.runs.push_back({std::string(text.substr(kept, length)), fg, bg, true});
    kept += length;
  }
  plain.append(static_cast<std::size_t>(width) - lead.size() - kept, ' ');
  if (!plain.empty()) row.runs.push_back({std::move(plain), fg, bg});
  return row;
}

}  // namespace

std::vector<FrameRow> buildFrame(const ConfigRecord& record, const DisplayOptions& options,
                                 bool prefaceUnderline, const std::vector<std::string>& body,
                                 int width, FrameCut cut) {
  const int graphicsColor = screenColorOf(options, 1);
  const int prefaceColor = screenColorOf(options, 2);
  const int messageColor = screenColorOf(options, 3);
  const int backgroundColor = screenColorOf(options, 4);
  const bool graphics = options.graphicsOn != 0;
  const bool halfBlocks = graphics || backgroundColor != 0;

  std::vector<FrameRow> rows;
  for (int i = 0; i < record.leadingBlankLines; ++i) rows.push_back({});
  if (graphics) {
    rows.push_back(filledRow(FrameRowKind::GraphicLine, upperLineChar(options.graphicsStyle), width,
                             graphicsColor, pc::kBlack));
  }
  if (halfBlocks) {
    rows.push_back(
        filledRow(FrameRowKind::LowerEdge, kLowerHalfBlock, width, backgroundColor, pc::kBlack));
  }

  if (!record.prefaceText.empty()) {
    std::string text = record.prefaceText;
    if (text[0] == kNoUnderlineMarker) text.erase(0, 1);
    std::string shown = (" " + text).substr(0, static_cast<std::size_t>(width));
    std::string underline;
    if (prefaceUnderline) {
      // One dash for every character after the first blank of the shown text.
      std::size_t blank = shown.find(' ');
      underline = std::string(" ").append(shown.size() - blank - 1, '-');
    }
    const auto w = static_cast<std::size_t>(width);
    rows.push_back(
        textRow(FrameRowKind::Preface, "", shown, w, width, prefaceColor, backgroundColor, cut));
    rows.push_back(textRow(FrameRowKind::Preface, "", underline, w, width, prefaceColor,
                           backgroundColor, cut));
  }

  for (const std::string& line : body) {
    rows.push_back(textRow(FrameRowKind::Body, " ", line, static_cast<std::size_t>(width - 2),
                           width, messageColor, backgroundColor, cut));
  }

  if (halfBlocks) {
    rows.push_back(
        filledRow(FrameRowKind::UpperEdge, kUpperHalfBlock, width, backgroundColor, pc::kBlack));
  }
  if (graphics) {
    rows.push_back(filledRow(FrameRowKind::GraphicLine, lowerLineChar(options.graphicsStyle), width,
                             graphicsColor, pc::kBlack));
  }
  for (int i = 0; i < record.trailingBlankLines; ++i) rows.push_back({});
  return rows;
}

int framedRowCount(const ConfigRecord& record, std::size_t bodyLines) {
  // The rows around the body built as the run builds them, so that the count never drifts from
  // the frame; the blank lines and the body lines are a row each, counted without building them.
  ConfigRecord around = record;
  around.leadingBlankLines = around.trailingBlankLines = 0;
  const std::vector<FrameRow> rows =
      buildFrame(around, parseDisplayOptions(record.displayOptions), false, {}, kBulletinWidth);
  return static_cast<int>(rows.size() + bodyLines) + std::max(0, int{record.leadingBlankLines}) +
         std::max(0, int{record.trailingBlankLines});
}

bool tallerThanCallersScreen(const ConfigRecord& record, std::size_t bodyLines) {
  return framedRowCount(record, bodyLines) > kCallerScreenRows;
}

std::string tallBulletinText(const ConfigRecord& record, std::size_t bodyLines) {
  return "its bulletin is " + std::to_string(framedRowCount(record, bodyLines)) +
         " rows tall, taller than the " + std::to_string(kCallerScreenRows) +
         " rows of a caller's screen";
}

}  // namespace glim
