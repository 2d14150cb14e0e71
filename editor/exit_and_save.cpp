#include <string>

#include "base/pc_colors.h"
#include "config/config_merge.h"
#include "config/half_done_pair.h"
#include "config/installation_lock.h"
#include "editor/commands.h"
#include "editor/line_input.h"
#include "editor/lock_wait.h"
#include "editor/maker_texts.h"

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

// Settles what a killed program left half done, then writes the operator's changes over what
// GLIMBER.CFG holds now, so that a generator run made while the editor was open is not undone
// (recordToSave). While another program holds the installation, the question's frame says so.
void saveConfig(EditorState& state, const PromptBox& questionBox) {
  LockWaitScreen wait(state, questionBox);
  InstallationLock lock(state.installDir, state.installationLockWait, wait.keepWaiting());
  settleHalfDonePair(state.installDir, *state.files);
  const ConfigRecord toWrite = recordToSave(state.configPath, state.record, operatorChanges(state));
  namingFile(state.configPath, [&] { writeConfig(state.configPath, toWrite, *state.files); });
}

// Another program kept GLIMBER.CFG for the whole wait: nothing was written, so the operator keeps
// the changes and may try X again.
void refuseSave(EditorState& state) {
  Console& console = state.console;
  const PromptBox box(console, 21);
  box.clear();
  openPromptBox(console, box.margin());
  console.setColor(pc::kLightGray, pc::kBlack);
  console.locate(PromptBox::kTextRow, 25);
  console.write("GLIMBER.CFG is in use: not saved!");
  beep(console);
  waitEditorKey(state);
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
        try {
          saveConfig(state, questionBox);
        } catch (const InstallationWaitGivenUp&) {
          // Nothing was written: the changes stay for a later X.
          return Next::MainScreen;
        } catch (const InstallationBusy&) {
          refuseSave(state);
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
  throw QuitEditor{};
}

}  // namespace glim
