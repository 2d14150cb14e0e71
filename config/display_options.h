#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace glim {

// The parsed displayOptions field.
struct DisplayOptions {
  std::int16_t graphicsStyle = 0;
  std::int16_t graphicsOn = 0;
  std::int16_t graphicsColor = 0;
  std::int16_t prefaceColor = 0;
  std::int16_t messageColor = 0;
  std::int16_t backgroundColor = 0;
  bool operator==(const DisplayOptions&) const = default;
};

inline constexpr char kNoUnderlineMarker = '\x15';

// The preface is underlined unless it is empty or starts with the no-underline marker.
bool prefaceUnderlined(const std::string& prefaceText);

// An @-variable in the preface is not expanded by the board when the preface is underlined or
// the background is not black.
bool atVariableConflict(const std::string& prefaceText, bool prefaceUnderline,
                        const DisplayOptions& options);

// ANSI colour codes by PC colour number.
inline constexpr std::array<int, 16> foregroundCodes = {30, 34, 32, 36, 31, 35, 33, 37,
                                                        40, 44, 42, 46, 41, 45, 43, 47};
inline constexpr std::array<int, 8> backgroundCodes = {40, 44, 42, 46, 41, 45, 43, 47};
// The graphic line characters by style; entry 6 is the lower line of style 5.
inline constexpr std::array<char, 7> graphicsChars = {'\xCD', '\xC4', '=',   '-',
                                                      '\xB1', '\xDC', '\xDF'};

// A well-formed displayOptions field: exactly ten decimal digits.
bool isTenDigits(std::string_view field);

DisplayOptions parseDisplayOptions(std::string_view field);
// One digit each for the style and on/off, two each for the four colour codes (a code below 10
// gets its leading zero), so values as parsed give back ten digits.
std::string formatDisplayOptions(const DisplayOptions& options);

// Item 1 graphicsColor, 2 prefaceColor, 3 messageColor (foreground 0-15), 4 backgroundColor
// (background 0-7).
int screenColorOf(const DisplayOptions& options, int item);

// The characters of the upper and lower graphic lines of a style; any style outside 0-5 is
// clamped so that no table is indexed past its end.
char upperLineChar(int style);
char lowerLineChar(int style);

}  // namespace glim
