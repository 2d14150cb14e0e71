#include "editor/text_settings.h"

#include <string>

#include "editor/at_variable_warning.h"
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

// An answer and the frame it was asked in, which the command blanks when it stores nothing.
struct Answer {
  std::string text;
  PromptBox box;
};

// Opens the frame, prints the prompt on its text row and reads the answer after it.
Answer askInPromptBox(EditorState& state, int margin, int column, std::string_view prompt,
                      const LineInputOptions& options) {
  const PromptBox box = openPromptBox(state.console, margin);
  state.console.locate(PromptBox::kTextRow, column);
  state.console.write(prompt);
  return {lineInput(state, options), box};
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
// Returns the question's frame.
PromptBox underlineQuestion(EditorState& state, const PromptBox& textBox) {
  textBox.clear();
  const PromptBox box = openPromptBox(state.console, 22);
  state.console.locate(PromptBox::kTextRow, 26);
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
  return box;
}

// The file-name question of [1], [2] and [4], asked again while the answer is empty (a name
// is required); the current name is the preset each time. An unchanged answer comes back as is.
Answer askFileName(EditorState& state, const std::string& current) {
  for (;;) {
    Answer answer = askInPromptBox(state, 20, 24, "Enter New Filename: ", fileNameOptions(current));
    if (answer.text == current || !answer.text.empty()) return answer;
  }
}

Next backToPrompt(const PromptBox& box) {
  box.clear();
  return Next::CommandPrompt;
}

}  // namespace

Next fileNameCommand(EditorState& state, Setting setting) {
  std::string& field =
      setting == kMonoFileSetting ? state.record.monoOutputFile : state.record.colorOutputFile;
  Answer answer = askFileName(state, field);
  if (answer.text == field) return backToPrompt(answer.box);
  field = answer.text;
  state.settingChanged[setting] = true;
  return Next::MainScreen;
}

Next destinationPathCommand(EditorState& state) {
  LineInputOptions options;
  options.preset = state.record.destinationPath;
  options.pathRules = true;
  options.upperCase = true;
  options.maxLength = 30;
  Answer answer = askInPromptBox(state, 11, 15, "Enter Complete Path: ", options);
  std::string& result = answer.text;
  if (result == state.record.destinationPath) return backToPrompt(answer.box);
  if (!result.empty() && result.front() == '/') {
    // A host path, kept as typed; its closing separator is "/".
    if (result.back() != '/') result += '/';
  } else {
    if (result.size() == 1) result += ":\\";  // a lone drive letter: its root
    if (!result.empty() && result.back() != '\\') result += '\\';
  }
  state.record.destinationPath = result;
  state.settingChanged[kDestinationSetting] = true;
  return Next::MainScreen;
}

Next databaseFileCommand(EditorState& state) {
  Answer answer = askFileName(state, state.record.databaseFile);
  if (answer.text == state.record.databaseFile) return backToPrompt(answer.box);
  state.record.databaseFile = answer.text;
  state.databasePath = state.installDir + answer.text;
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
  Answer answer = askInPromptBox(state, 5, 9, "Enter New Preface Text: ", options);
  std::string tidied = tidyPreface(answer.text);
  PromptBox lastBox = answer.box;

  if (tidied == old) {
    if (!text.empty()) lastBox = underlineQuestion(state, lastBox);
    if (!state.settingChanged[kPrefaceSetting]) return backToPrompt(lastBox);
  } else {
    text = tidied;
    state.settingChanged[kPrefaceSetting] = true;
    if (!text.empty()) {
      underlineQuestion(state, lastBox);
    } else {
      state.prefaceUnderline = false;
    }
  }
  if (atVariableConflict(state)) showAtVariableWarning(state);
  return Next::MainScreen;
}

}  // namespace glim
