/*
 * Asks for new values in a prompt box and puts them in the record in memory; nothing is written to
 * disk here. The flags raised in settingChanged tell a later save which settings are the
 * operator's. Both commands end at the main screen, and Esc at a question leaves through
 * QuitEditor, with a leading number already accepted staying in the record.
 */
#include "editor/blank_lines_and_mode.h"

#include <string>

#include "base/pc_colors.h"
#include "editor/line_input.h"
#include "screens/screen_helpers.h"

namespace glim {
namespace {

constexpr const char* kRetrievalModeNames[] = {"Sequential", "Randomized"};

// Asks for one of the two blank-line numbers until a digit 0-6 is given; Enter keeps the
// current number only when it is itself 0-6.
void askBlankLines(EditorState& state, std::int16_t& number, const char* word) {
  Console& console = state.console;
  for (;;) {
    openPromptBox(console, 21);
    console.setColor(pc::kLightGray, pc::kBlack);
    console.locate(PromptBox::kTextRow, 25);
    console.write(std::string("[0-6] ") + word + " Blank Lines: ");
    LineInputOptions options = singleKeyOptions(false);
    // A stored 12 is offered as it stands, but Enter then returns two characters, which the test
    // below refuses, so the question comes again.
    options.preset = std::to_string(number);
    const std::string entry = lineInput(state, options);
    if (entry.size() != 1 || entry[0] < '0' || entry[0] > '6') {
      beep(console);
      continue;
    }
    const std::int16_t value = static_cast<std::int16_t>(entry[0] - '0');
    // Compared before the assignment, and only ever raised: the leading and trailing numbers share
    // this flag, so an unchanged second answer must not lower it.
    if (value != number) state.settingChanged[kBlankLinesSetting] = true;
    number = value;
    return;
  }
}

}  // namespace

Next blankLinesCommand(EditorState& state) {
  askBlankLines(state, state.record.leadingBlankLines, "LEADING");
  askBlankLines(state, state.record.trailingBlankLines, "TRAILING");
  return Next::MainScreen;
}

Next retrievalModeCommand(EditorState& state) {
  Console& console = state.console;
  openPromptBox(console, 20);
  console.setColor(pc::kLightGray, pc::kBlack);
  console.locate(PromptBox::kTextRow, 24);
  // Any mode other than 0 counts as randomized, here and in the switch below, so a stored 5 offers
  // "Sequential" and becomes 0.
  const char* other = kRetrievalModeNames[state.record.retrievalMode == 0 ? 1 : 0];
  console.write(std::string("Switch To ") + other + " Mode (Y/n)? ");
  // Enter counts as Yes; both No and Abort leave the mode and its flag alone.
  if (askYesNo(state, true) == YesNoAnswer::Yes) {
    state.record.retrievalMode = state.record.retrievalMode == 0 ? 1 : 0;
    state.settingChanged[kRetrievalSetting] = true;
  }
  return Next::MainScreen;
}

}  // namespace glim
