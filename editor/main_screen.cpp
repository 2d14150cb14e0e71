/*
 * Paints the whole configuration screen in one pass and reads no keys. The values are first turned
 * into display texts, then gathered in a table that pairs each with its setting, and finally
 * written row by row. Change flags in the state pick the title and the colours, so unsaved edits
 * stand out. The record itself is only read here.
 */
#include "editor/main_screen.h"

#include <cstdlib>
#include <string>

#include "base/pc_colors.h"
#include "editor/maker_texts.h"
#include "files/text_file.h"
#include "screens/screen_helpers.h"

namespace glim {
namespace {

struct SettingLine {
  Setting setting;
  std::string label;
  std::string value;
};

}  // namespace

void mainScreen(EditorState& state) {
  Console& console = state.console;
  const ConfigRecord& record = state.record;

  // Runs before any value is read, so the texts below are built from the state it leaves.
  deriveWorkingValues(state);

  // A copy, because the marker is cut off for display while the record must keep it.
  std::string prefaceShown = record.prefaceText;
  if (prefaceShown.empty()) {
    prefaceShown = "[NONE]";
  } else if (prefaceShown[0] == kNoUnderlineMarker) {
    // The marker is one leading character; the [U] or [NU] tag in the label tells the underline
    // state instead.
    prefaceShown.erase(0, 1);
  }
  const std::string underlineTag = state.prefaceUnderline ? " [U]" : "[NU]";
  std::string destinationShown =
      record.destinationPath.empty() ? "[GLIMBER RESIDENT]" : record.destinationPath;
  std::string graphicsText = state.options.graphicsOn != 0 ? "Graphics ON" : "Graphics OFF";
  std::string modeName = record.retrievalMode != 0 ? "Randomized" : "Sequential";
  std::string title = std::string(state.anyChanged ? "PROPOSED " : "PRESENT ") + "CONFIGURATION";
  // Shown without a sign: a negative count loses its minus.
  std::string blankLines = std::to_string(std::abs(int{record.leadingBlankLines})) + "/" +
                           std::to_string(std::abs(int{record.trailingBlankLines}));

  // The setting in each entry is also the index into settingChanged that colours its value.
  const SettingLine lines[] = {
      {kColorFileSetting, "[1]  Color Output Filename    : ", record.colorOutputFile},
      {kMonoFileSetting, "[2]  Mono Output Filename     : ", record.monoOutputFile},
      {kDestinationSetting, "[3]  File Destination Path    : ", destinationShown},
      {kDatabaseSetting, "[4]  Message Database Filename: ", record.databaseFile},
      {kPrefaceSetting, "[5]  Message Preface Text " + underlineTag + ": ", prefaceShown},
      {kOptionsSetting, "[6]  Color/Graphics Options   : ", graphicsText},
      {kBlankLinesSetting, "[7]  Lead/Trailing Blank Lines: ", blankLines},
      {kRetrievalSetting, "[8]  Message Retrieval Mode   : ", modeName},
      {kMessageCountSetting,
       "[9]  Total/Sort GLIMBER Msgs  :", numberLineText(record.messageCount)},
      {kNextMessageSetting, "[0]  Next GLIMBER To Retrieve :", numberLineText(record.nextMessage)},
  };

  console.clearScreen();
  drawBox(console, BoxStyle::Double, 2, 78, 2, 23);
  console.locate(4);
  console.setColor(pc::kWhite);
  printCentered(console, std::string(kProgramTitle) + " " + kMakerNotice);
  // The same flag chose the word in the title, so PROPOSED is yellow and PRESENT is light gray.
  console.setColor(state.anyChanged ? pc::kYellow : pc::kLightGray);
  printCentered(console, title);

  // Each line starts on the row the previous line break left, so a long hand-edited value
  // that wraps pushes the later lines down.
  int row = 7;
  for (const SettingLine& line : lines) {
    console.setColor(pc::kLightGray);
    console.locate(row, 6);
    console.write(line.label);
    console.setColor(state.settingChanged[line.setting] ? pc::kLightCyan : pc::kCyan);
    console.write(line.value);
    console.newLine();
    // Read after the line break: ten values that fit their rows take rows 7 to 16, which leaves
    // row 17 free above the hints.
    row = console.cursorRow();
  }

  console.setColor(pc::kLightGray);
  console.locate(18, 24);
  console.write("Enter [P] To Preview GLIMBER Msgs");
  console.newLine();
  console.locate(19, 30);
  console.write("[X] To EXIT/Save Parameters");
  console.newLine();
}

}  // namespace glim
