#include <string>

#include "editor/commands.h"
#include "editor/line_input.h"

namespace glim {
namespace {

LineInputOptions fileNameOptions(const std::string& preset) {
  LineInputOptions options;
  options.preset = preset;
  options.fileNameRules = true;
  options.upperCase = true;
  options.maxLength = 12;
  return options;
}

// Opens the frame, prints the prompt on row 21 and reads the answer after it.
std::string askInPromptBox(EditorState& state, int margin, int column, std::string_view prompt,
                           const LineInputOptions& options) {
  openPromptBox(state, margin);
  state.console.locate(21, column);
  state.console.write(prompt);
  return lineInput(state, options);
}

// Leading and trailing spaces go, every inner run of spaces becomes one.
std::string tidyPreface(const std::string& text) {
  std::size_t begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) return "";
  std::size_t end = text.find_last_not_of(' ');
  std::string tidied;
  for (std::size_t i = begin; i <= end; ++i) {
    if (text[i] == ' ' && !tidied.empty() && tidied.back() == ' ') continue;
    tidied += text[i];
  }
  return tidied;
}

// Asks whether to toggle the underline, then keeps the marker in step with the answer.
void underlineQuestion(EditorState& state) {
  clearPromptArea(state);
  openPromptBox(state, 22);
  state.console.locate(21, 26);
  state.console.write(std::string("Toggle Underline ") + (state.prefaceUnderline ? "OFF" : "ON") +
                      " (y/N)? ");
  if (askYesNo(state, false) == YesNoAnswer::Yes) {
    state.prefaceUnderline = !state.prefaceUnderline;
    state.settingChanged[kPrefaceSetting] = true;
  }
  std::string& text = state.record.prefaceText;
  bool marked = !text.empty() && text[0] == kNoUnderlineMarker;
  if (!state.prefaceUnderline && !marked) {
    text.insert(text.begin(), kNoUnderlineMarker);
  } else if (state.prefaceUnderline && marked) {
    text.erase(0, 1);
  }
}

// The file-name question of [1], [2] and [4], asked again while the answer is empty (a name
// is required); the current name is the preset each time. An unchanged answer comes back as is.
std::string askFileName(EditorState& state, const std::string& current) {
  for (;;) {
    std::string result =
        askInPromptBox(state, 20, 24, "Enter New Filename: ", fileNameOptions(current));
    if (result == current || !result.empty()) return result;
  }
}

Next backToPrompt(EditorState& state) {
  clearPromptArea(state);
  return Next::CommandPrompt;
}

}  // namespace

Next fileNameCommand(EditorState& state) {
  bool mono = state.commandIndex == 2;
  std::string& field = mono ? state.record.monoOutputFile : state.record.colorOutputFile;
  std::string result = askFileName(state, field);
  if (result == field) return backToPrompt(state);
  field = result;
  state.settingChanged[mono ? kMonoFileSetting : kColorFileSetting] = true;
  return Next::MainScreen;
}

Next destinationPathCommand(EditorState& state) {
  LineInputOptions options;
  options.preset = state.record.destinationPath;
  options.pathRules = true;
  options.upperCase = true;
  options.maxLength = 30;
  std::string result = askInPromptBox(state, 11, 15, "Enter Complete Path: ", options);
  if (result == state.record.destinationPath) return backToPrompt(state);
  if (result.size() == 1) result += ":\\";  // a lone drive letter: its root
  if (!result.empty() && result.back() != '\\') result += '\\';
  state.record.destinationPath = result;
  state.settingChanged[kDestinationSetting] = true;
  return Next::MainScreen;
}

Next databaseFileCommand(EditorState& state) {
  std::string result = askFileName(state, state.record.databaseFile);
  if (result == state.record.databaseFile) return backToPrompt(state);
  state.record.databaseFile = result;
  state.databasePath = state.installDir + result;
  // Another database: retrieval starts again at its first message.
  state.record.nextMessage = 1;
  state.settingChanged[kDatabaseSetting] = true;
  state.settingChanged[kNextMessageSetting] = true;
  return Next::MainScreen;
}

Next prefaceTextCommand(EditorState& state) {
  std::string& text = state.record.prefaceText;
  std::string old = state.prefaceUnderline || text.empty() ? text : text.substr(1);
  LineInputOptions options;
  options.preset = old;
  options.maxLength = 39;
  std::string tidied =
      tidyPreface(askInPromptBox(state, 5, 9, "Enter New Preface Text: ", options));

  if (tidied == old) {
    if (!text.empty()) underlineQuestion(state);
    if (!state.settingChanged[kPrefaceSetting]) return backToPrompt(state);
  } else {
    text = tidied;
    state.settingChanged[kPrefaceSetting] = true;
    if (!text.empty()) {
      underlineQuestion(state);
    } else {
      state.prefaceUnderline = false;
    }
  }
  if (atVariableConflict(state)) showAtVariableWarning(state);
  return Next::MainScreen;
}

}  // namespace glim
