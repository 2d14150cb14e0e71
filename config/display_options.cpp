#include "config/display_options.h"

#include <algorithm>
#include <cstdlib>

#include "base/pc_colors.h"

namespace glim {
namespace {

// The piece of `length` characters at `start` (0-based) read as an unsigned decimal number:
// its leading digits, so a piece beyond the end, or one that starts with anything but a digit,
// reads as 0. The result is 0-99 and never indexes past a table.
std::int16_t piece(std::string_view field, std::size_t start, std::size_t length) {
  std::int16_t value = 0;
  for (std::size_t i = start; i < start + length && i < field.size(); ++i) {
    char c = field[i];
    if (c < '0' || c > '9') break;
    value = static_cast<std::int16_t>(value * 10 + (c - '0'));
  }
  return value;
}

// The unsigned decimal form of a slot, with leading zeros to the slot's width: a hand-edited
// "05" is written back as "05", so the field keeps its layout.
std::string slotText(std::int16_t value, std::size_t width) {
  std::string text = std::to_string(std::abs(int{value}));
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

int clampStyle(int style) { return style < 0 ? 0 : style > 5 ? 5 : style; }

}  // namespace

bool prefaceUnderlined(const std::string& prefaceText) {
  return !prefaceText.empty() && prefaceText[0] != kNoUnderlineMarker;
}

bool atVariableConflict(const std::string& prefaceText, bool prefaceUnderline,
                        const DisplayOptions& options) {
  return prefaceText.find('@') != std::string::npos &&
         (prefaceUnderline || options.backgroundColor != 40);
}

bool isTenDigits(std::string_view field) {
  return field.size() == 10 &&
         std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; });
}

DisplayOptions parseDisplayOptions(std::string_view field) {
  DisplayOptions options;
  options.graphicsStyle = piece(field, 0, 1);
  options.graphicsOn = piece(field, 1, 1);
  options.graphicsColor = piece(field, 2, 2);
  options.prefaceColor = piece(field, 4, 2);
  options.messageColor = piece(field, 6, 2);
  options.backgroundColor = piece(field, 8, 2);
  return options;
}

std::string formatDisplayOptions(const DisplayOptions& options) {
  return slotText(options.graphicsStyle, 1) + slotText(options.graphicsOn, 1) +
         slotText(options.graphicsColor, 2) + slotText(options.prefaceColor, 2) +
         slotText(options.messageColor, 2) + slotText(options.backgroundColor, 2);
}

int screenColorOf(const DisplayOptions& options, int item) {
  auto foreground = [](int code, int first) {
    for (int i = first; i < 16; ++i) {
      if (foregroundCodes[i] == code) return i;
    }
    return int{pc::kWhite};
  };
  switch (item) {
    case 1:
      return foreground(options.graphicsColor, 1);
    case 2:
      return foreground(options.prefaceColor, 0);
    case 3:
      return foreground(options.messageColor, 0);
    case 4:
      for (int j = 0; j < 8; ++j) {
        if (backgroundCodes[j] == options.backgroundColor) return j;
      }
      return pc::kLightGray;
    default:
      return pc::kLightGray;
  }
}

char upperLineChar(int style) { return graphicsChars[clampStyle(style)]; }

char lowerLineChar(int style) {
  int s = clampStyle(style);
  return s == 5 ? graphicsChars[6] : graphicsChars[s];
}

}  // namespace glim
