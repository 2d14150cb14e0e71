/*
 * Polls made during a lock wait draw the notice once and check the keys; a failed wait then blanks
 * the prompt area or shows the busy text there.
 */
#include "editor/lock_wait.h"

#include <string>

#include "base/pc_colors.h"
#include "console/keys.h"
#include "screens/screen_helpers.h"

namespace glim {

LockWaitScreen::LockWaitScreen(EditorState& state, const PromptBox& shownBox)
    : state_(state), shownBox_(shownBox), box_(state.console, kMargin) {}

KeepWaiting LockWaitScreen::keepWaiting() {
  // The callback keeps this object's address, so the object must outlive the wait.
  return [this] { return keepWaitingNow(); };
}

void LockWaitScreen::notLocked(LockOutcome outcome, int margin, const char* busyText) {
  // box_ has its margin from construction on, so columns 21 to 59 are blanked even if no notice
  // was drawn.
  box_.clear();
  if (outcome != LockOutcome::Busy) return;
  Console& console = state_.console;
  openPromptBox(console, margin);
  console.setColor(pc::kLightGray, pc::kBlack);
  console.locate(PromptBox::kTextRow, 25);
  console.write(busyText);
  beep(console);
  waitEditorKey(state_);
}

bool LockWaitScreen::keepWaitingNow() {
  Console& console = state_.console;
  if (!shown_) {
    shown_ = true;
    shownBox_.clear();
    box_ = openPromptBox(console, kMargin);
    console.setColor(pc::kLightGray, pc::kBlack);
    console.locate(PromptBox::kTextRow, 25);
    console.write(kNotice);
    console.showCursor(false);
    console.present();
  }
  // Drains all pending keys unless a quit key ends the wait first.
  for (std::string key = console.readKey(); !key.empty(); key = console.readKey()) {
    if (keys::isQuitKey(key)) return false;
  }
  return true;
}

}  // namespace glim
