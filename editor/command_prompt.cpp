#include <array>
#include <string>

#include "editor/commands.h"
#include "editor/line_input.h"

namespace glim {
namespace {

constexpr std::string_view kCommandKeys = "1234567890PX";

using Command = Next (*)(EditorState&);
// By commandIndex - 1; [1] and [2] share one procedure that reads commandIndex.
constexpr std::array<Command, 12> kCommands = {
    fileNameCommand,     fileNameCommand,    destinationPathCommand, databaseFileCommand,
    prefaceTextCommand,  optionsScreen,      blankLinesCommand,      retrievalModeCommand,
    messageCountCommand, nextMessageCommand, previewCommand,         exitCommand,
};

}  // namespace

Next commandPrompt(EditorState& state) {
  Console& console = state.console;
  state.boxStyle = BoxStyle::Single;
  openPromptBox(state, 22);
  console.locate(21, 29);
  console.write("Configuration Command: ");
  console.showCursor(true);
  console.cursorShape(state.cursorStartLine, state.cursorStopLine);

  for (;;) {
    std::string key = waitEditorKey(state);
    state.boxStyle = BoxStyle::Single;
    state.lineNumbersOff = true;
    state.commandIndex = 0;
    // An extended key is two bytes and never matches.
    if (key.size() == 1) {
      char ch = key[0];
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
      std::size_t position = kCommandKeys.find(ch);
      if (position != std::string_view::npos) state.commandIndex = static_cast<int>(position) + 1;
    }
    if (state.commandIndex != 0) {
      clearPromptArea(state);
      return kCommands[state.commandIndex - 1](state);
    }
    beep(console);
  }
}

}  // namespace glim
