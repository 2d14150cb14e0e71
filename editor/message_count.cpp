#include "editor/message_count.h"

#include <optional>
#include <string>

#include "base/pc_colors.h"
#include "editor/line_input.h"
#include "editor/lock_wait.h"
#include "files/installation_lock.h"
#include "messages/message_count.h"
#include "screens/screen_helpers.h"

namespace glim {
namespace {

constexpr const char* kFilesInUse = "Files in use: not renumbered!";

// Nothing has been changed: say why in a frame in place of the one shown and wait for a key.
void refuseCount(EditorState& state, const PromptBox& shownBox, const char* reason) {
  Console& console = state.console;
  shownBox.clear();
  openPromptBox(console, 23);
  console.setColor(pc::kLightGray, pc::kBlack);
  console.locate(PromptBox::kTextRow, 25);
  console.write(reason);
  beep(console);
  waitEditorKey(state);
}

// The progress frames of command 9, in place of the question's.
class CountScreen {
 public:
  CountScreen(EditorState& state, const PromptBox& questionBox)
      : console_(state.console), shownBox_(questionBox) {}

  // The box now shown in the prompt area, which the next frame replaces.
  void replaces(const PromptBox& box) { shownBox_ = box; }

  void countStarts() { openProgressFrame(30, 50, 34, "GLIMBER #"); }
  void counted(const std::string& label) {
    // The same label again would change nothing on the screen.
    if (label.empty() || label == shown_) return;
    shown_ = label;
    console_.locate(PromptBox::kTextRow, 44);
    console_.write(label);
    console_.newLine();
  }
  void reorderStarts() { openProgressFrame(23, 57, 27, "Random Read/Write: #"); }
  void reordered(const std::string& oldLabel, const std::string& newLabel) {
    console_.locate(PromptBox::kTextRow, 47);
    console_.write(oldLabel + "|" + newLabel);
  }

 private:
  // A single-line frame in place of the one shown, its title on the middle row.
  void openProgressFrame(int left, int right, int titleColumn, const char* title) {
    shownBox_.clear();
    drawBox(console_, BoxStyle::Single, left, right, PromptBox::kTopRow, PromptBox::kBottomRow);
    shownBox_ = PromptBox(console_, left);
    console_.locate(PromptBox::kTextRow, titleColumn);
    console_.write(title);
  }

  Console& console_;
  PromptBox shownBox_;
  std::string shown_;
};

}  // namespace

Next messageCountCommand(EditorState& state) {
  Console& console = state.console;
  console.setColor(pc::kLightGray, pc::kBlack);
  PromptBox questionBox = openPromptBox(console, 26);
  const DatabaseFiles files{state.installDir, state.databasePath, state.workFilePath, state.files,
                            state.environment.drives};

  // Before the question, as briefly as the lock allows: the database opens and the work file is
  // created. The lock is not held while the operator answers.
  {
    LockWaitScreen wait(state, questionBox);
    CountCallbacks checks;
    checks.lockWait = state.installationLockWait;
    checks.keepWaiting = wait.keepWaiting();
    const CountReport checked = prepareCount(files, checks);
    if (checked.lock != LockOutcome::Acquired) {
      wait.notLocked(checked.lock, 23, kFilesInUse);
      return Next::MainScreen;
    }
    if (checked.outcome == CountOutcome::DatabaseIsTheWorkFile) {
      refuseCount(state, wait.shown() ? wait.box() : questionBox,
                  "TEMP.DAT can't be the database!");
      return Next::MainScreen;
    }
    if (wait.shown()) {
      wait.box().clear();
      questionBox = openPromptBox(console, 26);
    }
  }

  console.setColor(pc::kLightGray, pc::kBlack);
  console.locate(PromptBox::kTextRow, 30);
  console.write("Random Sort (y/N)? ");
  const bool randomOrder = askYesNo(state, false) == YesNoAnswer::Yes;

  // The answer is in: the lock is taken again for the work itself, on the database as it is now.
  LockWaitScreen wait(state, questionBox);
  CountScreen screen(state, questionBox);
  CountCallbacks callbacks;
  callbacks.lockWait = state.installationLockWait;
  callbacks.keepWaiting = wait.keepWaiting();
  callbacks.countStarts = [&] {
    if (wait.shown()) screen.replaces(wait.box());
    screen.countStarts();
  };
  callbacks.counted = [&](const std::string& label) { screen.counted(label); };
  callbacks.reorderStarts = [&] { screen.reorderStarts(); };
  callbacks.reordered = [&](const std::string& oldLabel, const std::string& newLabel) {
    screen.reordered(oldLabel, newLabel);
  };
  const CountReport report = countMessages(files, randomOrder, callbacks, state.randomSeed);
  if (report.lock != LockOutcome::Acquired) {
    wait.notLocked(report.lock, 23, kFilesInUse);
    return Next::MainScreen;
  }
  switch (report.outcome) {
    case CountOutcome::DatabaseIsTheWorkFile:
      refuseCount(state, wait.shown() ? wait.box() : questionBox,
                  "TEMP.DAT can't be the database!");
      return Next::MainScreen;
    case CountOutcome::TooManyMessages:
      // Three-digit labels cannot number them.
      refuseCount(state, questionBox, "Over 999 msgs: not renumbered!");
      return Next::MainScreen;
    case CountOutcome::Done:
      break;
  }

  beep(console);
  state.record.messageCount = static_cast<std::int16_t>(report.count);
  state.record.nextMessage = 1;
  state.settingChanged[kMessageCountSetting] = true;
  state.settingChanged[kNextMessageSetting] = true;
  return Next::MainScreen;
}

}  // namespace glim
