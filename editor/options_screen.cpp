/*
 * Lets the operator step through the graphics style and the four colours while a sample panel
 * shows the result. Each pass of the loop redraws the screen from the working options, reads one
 * key and changes one option in place, so there is no cancel. On leaving, changed options are
 * formatted back into the record before the conflict check runs.
 */
#include "editor/options_screen.h"

#include <string>

#include "base/pc_colors.h"
#include "editor/at_variable_warning.h"
#include "editor/line_input.h"
#include "screens/screen_helpers.h"

namespace glim {
namespace {

constexpr int kMenuColumn = 27;
constexpr int kSampleColumn = 33;
// Each sample text is padded to exactly 14 characters, so the panel's rows end in the same column.
constexpr int kSampleWidth = 14;

// Brackets and key are kept apart because they differ in colour: the key is written over the blank
// between the brackets.
struct MenuRow {
  int row;
  const char* brackets;
  const char* key;
  int keyColor;
  const char* label;
};

constexpr MenuRow kMenu[] = {
    {15, "< >", "1", pc::kLightRed, "Toggle Graphix Style"},
    {16, "< >", "2", pc::kLightRed, "Toggle Graphix Color"},
    {17, "< >", "3", pc::kLightRed, "Toggle Preface Color"},
    {18, "< >", "4", pc::kLightRed, "Toggle GLIMBER Color"},
    {19, "< >", "5", pc::kLightRed, "Toggle Backgrd Color"},
    {20, "[ ]", "Q", pc::kLightGray, "Quit To MAIN MENU"},
};

void writeAt(Console& console, int row, int column, int fg, int bg, const std::string& text) {
  console.setColor(fg, bg);
  console.locate(row, column);
  console.write(text);
}

void drawOptionsScreen(EditorState& state) {
  Console& console = state.console;
  const DisplayOptions& o = state.options;
  console.clearScreen();
  drawBox(console, BoxStyle::Single, 22, 57, 3, 22);
  console.locate(5);
  console.setColor(pc::kCyan, pc::kBlack);
  printCentered(console, "COLOR/GRAPHICS OPTIONS");

  const int g = screenColorOf(o, 1);
  const int p = screenColorOf(o, 2);
  const int m = screenColorOf(o, 3);
  const int b = screenColorOf(o, 4);
  // With graphics off, rows 7 and 13 stay blank from the clearing of the screen.
  if (o.graphicsOn != 0) {
    writeAt(console, 7, kSampleColumn, g, pc::kBlack,
            std::string(kSampleWidth, upperLineChar(o.graphicsStyle)));
    writeAt(console, 13, kSampleColumn, g, pc::kBlack,
            std::string(kSampleWidth, lowerLineChar(o.graphicsStyle)));
  }
  // In code page 437 this is the lower half block and row 12 uses the upper one, so the panel gets
  // half-row edges in its background colour.
  writeAt(console, 8, kSampleColumn, b, pc::kBlack, std::string(kSampleWidth, '\xDC'));
  writeAt(console, 9, kSampleColumn, p, b, " Preface Text ");
  writeAt(console, 10, kSampleColumn, p, b,
          state.prefaceUnderline ? " ------------ " : std::string(kSampleWidth, ' '));
  writeAt(console, 11, kSampleColumn, m, b, " GLIMBER Text ");
  writeAt(console, 12, kSampleColumn, b, pc::kBlack, std::string(kSampleWidth, '\xDF'));

  for (const MenuRow& item : kMenu) {
    writeAt(console, item.row, kMenuColumn, pc::kWhite, pc::kBlack, item.brackets);
    writeAt(console, item.row, kMenuColumn + 1, item.keyColor, pc::kBlack, item.key);
    writeAt(console, item.row, kMenuColumn + 5, pc::kLightGray, pc::kBlack, item.label);
  }
  console.setColor(pc::kLightGray, pc::kBlack);
  console.showCursor(false);
}

// One step of a colour code: up by one, jumping over `gap` (38 goes to gapTarget) and wrapping
// from 48 to `first`. A hand-edited code outside the cycle starts it at `first`, so the field
// written back always keeps its two-digit layout.
std::int16_t stepCode(std::int16_t code, int first, int gapTarget) {
  // With first 31 and gapTarget 41, code 37 becomes 38 and then 41, while 47 becomes 48 and then
  // 31.
  int next = code + 1;
  if (next == 38) {
    next = gapTarget;
  } else if (next == 48) {
    next = first;
  }
  const bool inCycle = (next >= first && next <= 37) || (next >= gapTarget && next <= 47);
  return static_cast<std::int16_t>(inCycle ? next : first);
}

// From off with style 0, the first press turns graphics on at style 0 and five more reach style 5.
// The next makes it 6, which resets the style to 0 and turns graphics off.
void stepGraphics(DisplayOptions& o) {
  if (o.graphicsOn != 0) {
    ++o.graphicsStyle;
  } else {
    o.graphicsOn = 1;
  }
  if (o.graphicsStyle > 5 || o.graphicsStyle < 0) {
    o.graphicsStyle = 0;
    o.graphicsOn = o.graphicsOn != 0 ? 0 : 1;
  }
}

}  // namespace

Next optionsScreen(EditorState& state) {
  DisplayOptions& o = state.options;
  for (;;) {
    drawOptionsScreen(state);
    const std::string key = lineInput(state, singleKeyOptions(true));
    if (key.empty() || key == "Q") break;
    if (key == "1") {
      stepGraphics(o);
    } else if (key == "2") {
      // Starting at 31 and 41 keeps 30 and 40 out of this cycle, unlike those for the two text
      // colours.
      o.graphicsColor = stepCode(o.graphicsColor, 31, 41);
    } else if (key == "3") {
      o.prefaceColor = stepCode(o.prefaceColor, 30, 40);
    } else if (key == "4") {
      o.messageColor = stepCode(o.messageColor, 30, 40);
    } else if (key == "5") {
      // Both bounds are 40, so only 40 to 47 can result; a code of 35 steps to 36, fails the range
      // test and becomes 40.
      o.backgroundColor = stepCode(o.backgroundColor, 40, 40);
    } else {
      beep(state.console);
      // Skips the change flag, since an unknown key altered nothing.
      continue;
    }
    state.settingChanged[kOptionsSetting] = true;
  }

  // Drawing the screen hid the cursor, so it is shown again in the editor's own shape.
  state.console.showCursor(true);
  state.console.cursorShape(state.cursorStartLine, state.cursorStopLine);
  // Without a change the record keeps its text exactly as it was read.
  if (state.settingChanged[kOptionsSetting]) {
    state.record.displayOptions = formatDisplayOptions(o);
  }
  if (atVariableConflict(state)) showAtVariableWarning(state);
  return Next::MainScreen;
}

}  // namespace glim
