#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "base/environment.h"
#include "config/config_merge.h"
#include "config/config_record.h"
#include "config/display_options.h"
#include "console/console.h"
#include "files/file_ops.h"
#include "files/installation_lock.h"

namespace glim {

// The ten setting lines of the main screen, in screen order ([1] ... [9], [0]).
enum Setting : int {
  kColorFileSetting = 0,
  kMonoFileSetting,
  kDestinationSetting,
  kDatabaseSetting,
  kPrefaceSetting,
  kOptionsSetting,
  kBlankLinesSetting,
  kRetrievalSetting,
  kMessageCountSetting,
  kNextMessageSetting,
  kSettingCount
};

// What the whole editor run shares: the record, the change flags, the paths, the cursor shape
// and the file layer. The screens receive it; there is no other program-wide state. What one
// screen needs only while it runs stays in that screen.
struct EditorState {
  explicit EditorState(Console& c) : console(c) {}

  Console& console;
  ConfigRecord record;

  std::array<bool, kSettingCount> settingChanged{};
  bool anyChanged = false;
  // Derived from the record at every main-screen redraw (deriveWorkingValues); the options
  // screen edits `options` while it runs.
  bool prefaceUnderline = false;
  DisplayOptions options;

  // What main() read from the environment; the paths below are mapped with its drives.
  Environment environment;
  std::string installDir;
  std::string configPath;
  std::string workFilePath;
  std::string databasePath;
  // How long the save and command 9 wait for another program to let go of the installation.
  std::chrono::milliseconds installationLockWait = kInstallationLockWait;
  // How long the recovery file of unsaved changes waits for it before it is written anyway.
  std::chrono::milliseconds recoveryLockWait = std::chrono::seconds(1);

  int cursorStartLine = 6;
  int cursorStopLine = 7;

  // Tests fix the random order's seed; otherwise it comes from the clock.
  std::optional<std::uint32_t> randomSeed;
  // The file layer; tests put one in that fails at a chosen step.
  FileOps* files = &hostFileOps();
};

// Raises anyChanged once any setting has changed, and derives prefaceUnderline and the parsed
// display options from the record.
void deriveWorkingValues(EditorState& state);

// The settings whose lines the main screen shows as changed, for the save's merge.
OperatorChanges operatorChanges(const EditorState& state);
// Sets the change flags (and anyChanged) to `changed`: the changes of a recovery file.
void setChangeFlags(EditorState& state, const OperatorChanges& changed);

// Where a command ends.
enum class Next { MainScreen, CommandPrompt };

// Esc or Ctrl-C at a key wait, or the end of the exit command: clear the screen and end
// without saving. Thrown by the key waits, handled once by the program, which keeps pending
// changes in a recovery file unless the exit command has settled them (saved, or answered N).
struct QuitEditor {
  bool changesSettled = false;
};

// Waits for one key the operator typed; Esc and Ctrl-C end the editor (throws QuitEditor).
// Pasted text is passed over.
std::string waitEditorKey(EditorState& state);
// The same, for line input: also a printable character (32-126) of pasted text, marked pasted.
// Other pasted keys (Enter, Esc, control and extended keys) are passed over.
KeyPress waitEditorTextKey(EditorState& state);

}  // namespace glim
