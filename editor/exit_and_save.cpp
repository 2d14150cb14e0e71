#include "editor/exit_and_save.h"

#include <optional>
#include <string>

#include "base/pc_colors.h"
#include "editor/at_variable_warning.h"
#include "editor/line_input.h"
#include "editor/lock_wait.h"
#include "editor/maker_texts.h"
#include "files/host_path.h"
#include "files/installation_lock.h"
#include "messages/half_done_pair.h"
#include "messages/record_to_save.h"
#include "screens/screen_helpers.h"

namespace glim {
namespace {

void closingScreen(Console& console, const std::string& status1, const std::string& status2) {
  console.setColor(pc::kLightGray, pc::kBlack);
  console.clearScreen();
  console.locate(6);
  console.setColor(pc::kYellow);
  printCentered(console, status1);  // an empty line writes nothing
  printCentered(console, status2);
  console.locate(10);
  console.setColor(pc::kWhite);
  printCentered(console, kProgramTitle);
  printCentered(console, kMakerNotice);
  console.locate(13);
  console.setColor(pc::kLightRed);
  printCentered(console, kMakerContact1);
  printCentered(console, kMakerContact2);
  printCentered(console, kMakerContact3);
}

// Writes the operator's changes over what GLIMBER.CFG holds now, so that a generator run made
// while the editor was open is not undone (recordToSave). While another program holds the
// installation, the question's frame says so. A pair that a killed program left half replaced
// is settled first, so that the merge starts from the file as it then stands.
// The preface or display options another program saved meanwhile may join the operator's new
// ones into an @-variable conflict: then nothing is written and the record that would have been
// is returned, for a warning shown once the lock is let go. A conflict that the file holds on its
// own, in settings the operator left alone, is the file's and is kept as it is.
// Without the lock (Esc, or another program kept GLIMBER.CFG for the whole wait) nothing is
// written: the operator keeps the changes and may try X again.
struct SaveOutcome {
  LockOutcome lock = LockOutcome::Acquired;
  std::optional<ConfigRecord> conflicting;
};

SaveOutcome saveConfig(EditorState& state, LockWaitScreen& wait) {
  const Environment& env = state.environment;
  const LockAttempt lock = tryInstallationLock(toHostDirectory(state.installDir, env.drives),
                                               state.installationLockWait, wait.keepWaiting());
  if (!lock.lock) return {lock.outcome, std::nullopt};
  settleHalfDonePair(state.installDir, env.drives, *state.files);
  const OperatorChanges changed = operatorChanges(state);
  const ConfigRecord toWrite = recordToSave(state.installDir, env.drives, state.record, changed);
  if ((changed.prefaceText || changed.displayOptions) && atVariableConflict(toWrite)) {
    return {LockOutcome::Acquired, toWrite};
  }
  namingFile(state.configPath,
             [&] { writeConfig(state.configPath, toWrite, *state.files, env.drives); });
  return {};
}

}  // namespace

Next exitCommand(EditorState& state) {
  Console& console = state.console;
  const PromptBox questionBox = openPromptBox(console, 21);
  std::string status1;
  std::string status2;
  if (state.anyChanged) {
    console.locate(PromptBox::kTextRow, 25);
    console.write("Write CONFIG File (Y/n/a)? ");
    switch (askYesNo(state, true)) {
      case YesNoAnswer::Abort:
        return Next::MainScreen;
      case YesNoAnswer::No:
        status1 = "Configuration Data has NOT been saved!";
        break;
      case YesNoAnswer::Yes:
        if (atVariableConflict(state)) {
          showAtVariableWarning(state);
          return Next::MainScreen;
        }
        // The answer is on the terminal before any wait for the installation begins.
        console.present();
        LockWaitScreen wait(state, questionBox);
        const SaveOutcome saved = saveConfig(state, wait);
        if (saved.lock != LockOutcome::Acquired) {
          wait.notLocked(saved.lock, LockWaitScreen::kMargin, "GLIMBER.CFG is in use: not saved!");
          return Next::MainScreen;
        }
        if (saved.conflicting) {
          showAtVariableWarning(state, *saved.conflicting);
          return Next::MainScreen;
        }
        status1 = "GLIMBER is now custom configured for your BBS!";
        status2 = "Remember to include GLIMBER.EXE in your nightly EVENT routine.";
        break;
    }
  }
  closingScreen(console, status1, status2);
  console.setColor(pc::kLightGray);
  console.showCursor(false);
  console.pause(4);
  throw QuitEditor{true};
}

}  // namespace glim
