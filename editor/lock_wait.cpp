/*
 * Runs inside the lock's wait: the first poll swaps the prompt frame for the notice, and later
 * polls only read keys.
 */
#include "editor/lock_wait.h"

#include <string>

#include "base/pc_colors.h"
#include "console/keys.h"

namespace glim {

LockWaitScreen::LockWaitScreen(EditorState& state, const PromptBox& shownBox)
    : state_(state), shownBox_(shownBox), box_(state.console, kMargin) {}

KeepWaiting LockWaitScreen::keepWaiting() {
  // The callback captures this object, which must outlive the lock attempt using it.
  return [this] { return keepWaitingNow(); };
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
  for (std::string key = console.readKey(); !key.empty(); key = console.readKey()) {
    // Keys ahead of a quit key are dropped; those behind it stay unread.
    if (keys::isQuitKey(key)) return false;
  }
  return true;
}

}  // namespace glim
