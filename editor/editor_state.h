#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "config/config_record.h"
#include "config/display_options.h"
#include "config/file_ops.h"
#include "console/console.h"
#include "editor/screen_helpers/screen_helpers.h"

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

// Everything the editor keeps for the whole run. The screens receive it; there is no other
// program-wide state.
struct EditorState {
  explicit EditorState(Console& c) : console(c) {}

  Console& console;
  ConfigRecord record;
  // The record as start-up read it: the save tells the operator's changes from a generator run's.
  ConfigRecord recordAsRead;

  std::array<bool, kSettingCount> settingChanged{};
  bool anyChanged = false;
  bool prefaceUnderline = false;
  DisplayOptions options;

  std::string installDir;
  std::string configPath;
  std::string workFilePath;
  std::string databasePath;
  // The full DOS-style path of the file about to be opened, for the "unable to find" report.
  std::string fileBeingOpened;

  int cursorStartLine = 6;
  int cursorStopLine = 7;

  BoxStyle boxStyle = BoxStyle::Double;
  int promptMargin = 0;
  // Position (1-12) of the pressed key in "1234567890PX", 0 for any other key.
  int commandIndex = 0;
  bool lineNumbersOff = true;
  bool sequenceMode = false;

  // Tests fix the random order's seed; otherwise it comes from the clock.
  std::optional<std::uint32_t> randomSeed;
  // The file layer; tests put one in that fails at a chosen step.
  FileOps* files = &hostFileOps();
};

// Where a command ends.
enum class Next { MainScreen, CommandPrompt };

// Esc or Ctrl-C at a key wait, or the end of the exit command: clear the screen and end
// without saving. Thrown by the key waits, handled once by the program.
struct QuitEditor {};

// Waits for one key; Esc and Ctrl-C end the editor (throws QuitEditor).
std::string waitEditorKey(EditorState& state);

}  // namespace glim
