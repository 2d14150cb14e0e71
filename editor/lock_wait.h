#pragma once

#include "editor/editor_state.h"
#include "editor/line_input.h"
#include "files/installation_lock.h"

namespace glim {

// The editor's side of a wait for the installation lock (the save, command 9): once another
// program is found holding the installation, the prompt area says what the editor waits for and
// that Esc gives up. Meanwhile the keys typed are read at once: Esc or Ctrl-C gives the wait up
// (the outcome GivenUp), every other key is dropped rather than left to act later. A wait that
// ends without the lock is answered in one place, notLocked.
class LockWaitScreen {
 public:
  // `shownBox` is the frame in the prompt area now; the notice takes its place.
  LockWaitScreen(EditorState& state, const PromptBox& shownBox);

  // For tryInstallationLock.
  KeepWaiting keepWaiting();
  // The wait ended without the lock, so nothing was done. GivenUp: the notice goes. Busy:
  // `busyText` in a frame of `margin` in place of the notice, a beep, and a key waited for.
  void notLocked(LockOutcome outcome, int margin, const char* busyText);
  // The notice was drawn; its frame is box().
  bool shown() const { return shown_; }
  const PromptBox& box() const { return box_; }

  static constexpr int kMargin = 21;
  static constexpr const char* kNotice = "Waiting for files: Esc gives up";

 private:
  bool keepWaitingNow();

  EditorState& state_;
  PromptBox shownBox_;
  PromptBox box_;
  bool shown_ = false;
};

}  // namespace glim
