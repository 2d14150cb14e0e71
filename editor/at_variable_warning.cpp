/*
 * Hands the preface text, the underline flag and the display options to the three-argument
 * atVariableConflict, and draws a full-screen warning naming the settings that clash. Each
 * function has two forms: one uses the values already derived in the editor state, the other
 * derives them from a given record, so that a save can judge its merged record without changing
 * the state.
 */
#include "editor/at_variable_warning.h"

#include <string>

#include "base/pc_colors.h"
#include "config/display_options.h"
#include "screens/screen_helpers.h"

namespace glim {

// Relies on prefaceUnderline and options being current; a change to the record alone is not seen
// here until deriveWorkingValues has run.
bool atVariableConflict(const EditorState& state) {
  return atVariableConflict(state.record.prefaceText, state.prefaceUnderline, state.options);
}

bool atVariableConflict(const ConfigRecord& record) {
  return atVariableConflict(record.prefaceText, prefaceUnderlined(record.prefaceText),
                            parseDisplayOptions(record.displayOptions));
}

namespace {

void showWarning(EditorState& state, bool prefaceUnderline, const DisplayOptions& options) {
  Console& console = state.console;
  console.clearScreen();

  std::string first = prefaceUnderline ? "Preface Text Underlining" : "";
  std::string second = options.backgroundColor != 40 ? "Color Background" : "";
  // The joining word is added only when both causes hold: an underline with background 44 gives
  // "Preface Text Underlining and Color Background", background 44 alone just "Color Background".
  if (!first.empty() && !second.empty()) second = " and " + second;

  struct Line {
    int row;
    int color;
    std::string text;
  };
  const Line lines[] = {
      {8, pc::kLightRed, "WARNING! WARNING! WARNING!"},
      {10, pc::kYellow, "Your GLIMBER Preface Text contains an @-Variable and"},
      {11, pc::kYellow, "the following incompatible configuration setting:"},
      {13, 15, first + second},
      {15, pc::kYellow, "Be sure to correct this condition before saving!"},
  };
  for (const Line& line : lines) {
    console.locate(line.row);
    console.setColor(line.color);
    printCentered(console, line.text);
  }
  console.setColor(pc::kLightGray);
  console.locate(20, 1);
  console.write("Press any key to continue....");
  // Esc here throws QuitEditor, so the caller may not get control back.
  waitEditorKey(state);
}

}  // namespace

void showAtVariableWarning(EditorState& state) {
  showWarning(state, state.prefaceUnderline, state.options);
}

void showAtVariableWarning(EditorState& state, const ConfigRecord& record) {
  showWarning(state, prefaceUnderlined(record.prefaceText),
              parseDisplayOptions(record.displayOptions));
}

}  // namespace glim
