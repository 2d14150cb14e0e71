#include <chrono>
#include <optional>
#include <string>

#include "base/pc_colors.h"
#include "config/installation_lock.h"
#include "config/message_database.h"
#include "editor/commands.h"
#include "editor/line_input.h"

namespace glim {
namespace {

// Nothing has been changed: say why in a frame in place of the question's and wait for a key.
void refuseCount(EditorState& state, const PromptBox& questionBox, const char* reason) {
  Console& console = state.console;
  questionBox.clear();
  openPromptBox(console, 23);
  console.setColor(pc::kLightGray, pc::kBlack);
  console.locate(PromptBox::kTextRow, 25);
  console.write(reason);
  beep(console);
  waitEditorKey(state);
}

// The question and the two progress frames of command 9.
class CountScreen : public CountDisplay {
 public:
  CountScreen(EditorState& state, const PromptBox& questionBox)
      : state_(state), console_(state.console), questionBox_(questionBox) {}

  bool askRandomOrder() override {
    console_.locate(PromptBox::kTextRow, 30);
    console_.write("Random Sort (y/N)? ");
    return askYesNo(state_, false) == YesNoAnswer::Yes;
  }
  void countStarts() override { openProgressFrame(30, 50, 34, "GLIMBER #"); }
  void counted(const std::string& label) override {
    // The same label again would change nothing on the screen.
    if (label.empty() || label == shown_) return;
    shown_ = label;
    console_.locate(PromptBox::kTextRow, 44);
    console_.write(label);
    console_.newLine();
  }
  void reorderStarts() override { openProgressFrame(23, 57, 27, "Random Read/Write: #"); }
  void reordered(const std::string& oldLabel, const std::string& newLabel) override {
    console_.locate(PromptBox::kTextRow, 47);
    console_.write(oldLabel + "|" + newLabel);
  }

 private:
  // A single-line frame in place of the question's, its title on the middle row.
  void openProgressFrame(int left, int right, int titleColumn, const char* title) {
    questionBox_.clear();
    drawBox(console_, BoxStyle::Single, left, right, PromptBox::kTopRow, PromptBox::kBottomRow);
    console_.locate(PromptBox::kTextRow, titleColumn);
    console_.write(title);
  }

  EditorState& state_;
  Console& console_;
  PromptBox questionBox_;
  std::string shown_;
};

}  // namespace

Next messageCountCommand(EditorState& state) {
  state.console.setColor(pc::kLightGray, pc::kBlack);
  const PromptBox questionBox = openPromptBox(state.console, 26);

  // A glimber run or another save must not work on the database or its work file meanwhile.
  std::optional<InstallationLock> lock;
  try {
    lock.emplace(state.installDir, state.installationLockWait);
  } catch (const InstallationBusy&) {
    refuseCount(state, questionBox, "Files in use: not renumbered!");
    return Next::MainScreen;
  }
  DatabaseFiles files{state.databasePath, state.workFilePath, &state.fileBeingOpened, state.files};
  CountScreen screen(state, questionBox);
  const CountReport report = countMessages(files, screen, state.randomSeed);
  switch (report.outcome) {
    case CountOutcome::DatabaseIsTheWorkFile:
      refuseCount(state, questionBox, "TEMP.DAT can't be the database!");
      return Next::MainScreen;
    case CountOutcome::TooManyMessages:
      // Three-digit labels cannot number them.
      refuseCount(state, questionBox, "Over 999 msgs: not renumbered!");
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
