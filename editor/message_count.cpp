#include <string>

#include "config/message_database.h"
#include "editor/commands.h"
#include "editor/line_input.h"

namespace glim {
namespace {

// Nothing has been changed: say why in a frame and wait for a key.
void refuseCount(EditorState& state, const char* reason) {
  Console& console = state.console;
  clearPromptArea(state);
  openPromptBox(state, 23);
  console.setColor(7, 0);
  console.locate(21, 25);
  console.write(reason);
  beep(console);
  waitEditorKey(state);
}

// The question and the two progress frames of command 9.
class CountScreen : public CountDisplay {
 public:
  explicit CountScreen(EditorState& state) : state_(state), console_(state.console) {}

  bool askRandomOrder() override {
    console_.locate(21, 30);
    console_.write("Random Sort (y/N)? ");
    return askYesNo(state_, false) == YesNoAnswer::Yes;
  }
  void countStarts() override { openProgressFrame(30, 50, 34, "GLIMBER #"); }
  void counted(const std::string& label) override {
    // The same label again would change nothing on the screen.
    if (label.empty() || label == shown_) return;
    shown_ = label;
    console_.locate(21, 44);
    console_.write(label);
    console_.newLine();
  }
  void reorderStarts() override { openProgressFrame(23, 57, 27, "Random Read/Write: #"); }
  void reordered(const std::string& oldLabel, const std::string& newLabel) override {
    console_.locate(21, 47);
    console_.write(oldLabel + "|" + newLabel);
  }

 private:
  // A single-line frame over rows 20 to 22 in place of the prompt area, its title on row 21.
  void openProgressFrame(int left, int right, int titleColumn, const char* title) {
    clearPromptArea(state_);
    state_.boxStyle = BoxStyle::Single;
    drawBox(console_, state_.boxStyle, left, right, 20, 22);
    console_.locate(21, titleColumn);
    console_.write(title);
  }

  EditorState& state_;
  Console& console_;
  std::string shown_;
};

}  // namespace

Next messageCountCommand(EditorState& state) {
  state.console.setColor(7, 0);
  openPromptBox(state, 26);

  DatabaseFiles files{state.databasePath, state.workFilePath, &state.fileBeingOpened, state.files};
  CountScreen screen(state);
  const CountReport report = countMessages(files, screen, state.randomSeed);
  switch (report.outcome) {
    case CountOutcome::DatabaseIsTheWorkFile:
      refuseCount(state, "TEMP.DAT can't be the database!");
      return Next::MainScreen;
    case CountOutcome::TooManyMessages:
      // Three-digit labels cannot number them.
      refuseCount(state, "Over 999 msgs: not renumbered!");
      return Next::MainScreen;
    case CountOutcome::Done:
      break;
  }

  beep(state.console);
  state.record.messageCount = static_cast<std::int16_t>(report.count);
  state.record.nextMessage = 1;
  state.settingChanged[kMessageCountSetting] = true;
  state.settingChanged[kNextMessageSetting] = true;
  return Next::MainScreen;
}

}  // namespace glim
