/*
 * Turns one key press into a command: the key is looked up in a fixed table and the function found
 * there runs before the prompt returns. Its result tells the caller whether to redraw the main
 * screen or only prompt again. A key without a command beeps and the wait goes on in the same box.
 */
#include "editor/command_prompt.h"

#include <array>
#include <string>

#include "base/ascii.h"
#include "editor/blank_lines_and_mode.h"
#include "editor/exit_and_save.h"
#include "editor/line_input.h"
#include "editor/message_count.h"
#include "editor/next_message.h"
#include "editor/options_screen.h"
#include "editor/preview.h"
#include "editor/text_settings.h"
#include "screens/screen_helpers.h"

namespace glim {
namespace {

using Command = Next (*)(EditorState&);

// A letter must be entered here in upper case, because the typed key is raised before the
// comparison: 'p' finds the 'P' entry, while an entry 'p' would never match.
struct CommandKey {
  char key;
  Command command;
};

// [1] and [2] share one procedure, each bound to its own file name.
constexpr std::array<CommandKey, 12> kCommands = {{
    {'1', [](EditorState& s) { return fileNameCommand(s, kColorFileSetting); }},
    {'2', [](EditorState& s) { return fileNameCommand(s, kMonoFileSetting); }},
    {'3', destinationPathCommand},
    {'4', databaseFileCommand},
    {'5', prefaceTextCommand},
    {'6', optionsScreen},
    {'7', blankLinesCommand},
    {'8', retrievalModeCommand},
    {'9', messageCountCommand},
    {'0', nextMessageCommand},
    {'P', previewCommand},
    {'X', exitCommand},
}};

Command commandOf(const std::string& key) {
  // An extended key is two bytes and never matches.
  if (key.size() != 1) return nullptr;
  const char ch = upperCaseAscii(key[0]);
  for (const CommandKey& entry : kCommands) {
    if (entry.key == ch) return entry.command;
  }
  return nullptr;
}

}  // namespace

Next commandPrompt(EditorState& state) {
  Console& console = state.console;
  const PromptBox box = openPromptBox(console, 22);
  console.locate(PromptBox::kTextRow, 29);
  console.write("Configuration Command: ");
  console.showCursor(true);
  console.cursorShape(state.cursorStartLine, state.cursorStopLine);

  for (;;) {
    const Command command = commandOf(waitEditorKey(state));
    if (command != nullptr) {
      // Cleared before the command runs, since commands open boxes of other widths on the same
      // rows; this one covers columns 22 to 58. Clearing also hides the cursor.
      box.clear();
      return command(state);
    }
    beep(console);
  }
}

}  // namespace glim
