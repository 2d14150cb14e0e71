#include "bulletin/frame.h"

#include "base/pc_colors.h"

namespace glim {
namespace {

constexpr char kLowerHalfBlock = '\xDC';
constexpr char kUpperHalfBlock = '\xDF';

FrameRow filledRow(FrameRowKind kind, char ch, int width, int fg, int bg) {
  return {kind, {{std::string(static_cast<std::size_t>(width), ch), fg, bg}}};
}

// A text cut to `width` and filled with blanks to it.
FrameRow textRow(FrameRowKind kind, std::string text, int width, int fg, int bg) {
  const auto w = static_cast<std::size_t>(width);
  if (text.size() > w) text.resize(w);
  text.resize(w, ' ');
  return {kind, {{std::move(text), fg, bg}}};
}

}  // namespace

std::vector<FrameRow> buildFrame(const ConfigRecord& record, const DisplayOptions& options,
                                 bool prefaceUnderline, const std::vector<std::string>& body,
                                 int width) {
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
    rows.push_back(textRow(FrameRowKind::Preface, shown, width, prefaceColor, backgroundColor));
    rows.push_back(textRow(FrameRowKind::Preface, underline, width, prefaceColor, backgroundColor));
  }

  for (const std::string& line : body) {
    rows.push_back(textRow(FrameRowKind::Body,
                           std::string(" ").append(line, 0, static_cast<std::size_t>(width - 2)),
                           width, messageColor, backgroundColor));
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

}  // namespace glim
