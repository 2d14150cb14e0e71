/*
 * Draws framed boxes, centred lines and the error tone through a Console, which holds the cursor
 * and the colour between calls. drawBox picks a set of line characters by style, sets the colour
 * once, places the single cells through putAt and then writes the two horizontal runs.
 */
#include "screens/screen_helpers.h"

#include <cmath>
#include <string>

#include "base/pc_colors.h"

namespace glim {
namespace {

struct BoxChars {
  char horizontal, vertical, topLeft, topRight, bottomLeft, bottomRight;
};

constexpr BoxChars kDouble{'\xCD', '\xBA', '\xC9', '\xBB', '\xC8', '\xBC'};
constexpr BoxChars kSingle{'\xC4', '\xB3', '\xDA', '\xBF', '\xC0', '\xD9'};

void putAt(Console& console, int row, int column, char ch) {
  console.locate(row, column);
  console.write(std::string_view(&ch, 1));
  console.newLine();
}

// The error tone: the speaker at 880 Hz for one tick of the PC's clock (1/18.2 s).
constexpr int kBeepFrequencyHz = 880;
constexpr int kBeepClockTicks = 1;

}  // namespace

void beep(Console& console) { console.tone(kBeepFrequencyHz, kBeepClockTicks); }

int centeredColumn(int length) {
  // A length of 5 gives 37.5 and so column 38, a length of 7 gives 36.5 and so 36. 78 gives column
  // 1; 79 would round 0.5 down to 0.
  return static_cast<int>(std::nearbyint((80.0 - length) / 2.0));  // ties to even
}

void printCentered(Console& console, std::string_view text) {
  console.locate(std::nullopt, centeredColumn(static_cast<int>(text.size())));
  console.write(text);
  console.newLine();
}

void drawBox(Console& console, BoxStyle style, int left, int right, int top, int bottom) {
  const BoxChars& chars = style == BoxStyle::Double ? kDouble : kSingle;
  console.setColor(style == BoxStyle::Double ? pc::kLightRed : pc::kWhite);
  putAt(console, top, left, chars.topLeft);
  putAt(console, top, right, chars.topRight);
  putAt(console, bottom, left, chars.bottomLeft);
  putAt(console, bottom, right, chars.bottomRight);
  for (int row = top + 1; row <= bottom - 1; ++row) {
    putAt(console, row, left, chars.vertical);
    putAt(console, row, right, chars.vertical);
  }
  // A box with no columns between its sides gets an empty run: a negative length would turn into a
  // huge unsigned count and the string constructor would throw.
  std::string run(right - left - 1 > 0 ? right - left - 1 : 0, chars.horizontal);
  console.locate(top, left + 1);
  console.write(run);
  console.newLine();
  console.locate(bottom, left + 1);
  console.write(run);
  console.locate(top + 1, left + 1);
  console.setColor(pc::kLightGray);
}

}  // namespace glim
