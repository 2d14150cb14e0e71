#include "editor/unsaved_changes.h"

#include <ctime>
#include <filesystem>

#include "base/host_errors.h"
#include "base/pc_colors.h"
#include "base/run_time_error.h"
#include "config/config_merge.h"
#include "config/recovery_record.h"
#include "editor/line_input.h"
#include "editor/main_screen.h"
#include "files/host_path.h"
#include "screens/screen_helpers.h"

namespace glim {
namespace {

// A one-line text in a prompt box just wide enough for it, centred, on rows 20 to 22.
PromptBox textInPromptBox(Console& console, const std::string& text) {
  const int length = static_cast<int>(text.size());
  const int margin = std::max(1, (80 - length - 4) / 2);
  PromptBox(console, margin).clear();
  const PromptBox box = openPromptBox(console, margin);
  console.setColor(pc::kLightGray, pc::kBlack);
  console.locate(PromptBox::kTextRow, margin + 1 + std::max(0, (79 - 2 * margin - length) / 2));
  console.write(text);
  return box;
}

// A file that cannot go is offered again at the next start.
// The installation directory on the host.
std::filesystem::path installationDirectory(const EditorState& state) {
  return toHostDirectory(state.installDir, state.environment.drives);
}

void removeQuietly(EditorState& state, const std::filesystem::path& path) {
  try {
    state.files->remove(path);
  } catch (const RunTimeError&) {
  }
}

}  // namespace

void offerUnsavedChanges(EditorState& state) {
  std::vector<std::filesystem::path> files;
  try {
    files = recoveryFiles(installationDirectory(state));
  } catch (const RunTimeError&) {
    return;  // a directory that cannot be mapped holds none
  }
  if (files.empty()) return;
  const std::filesystem::path& newest = files.front();
  Console& console = state.console;
  const std::optional<RecoveryRecord> kept = readRecoveryFile(newest);
  if (!kept) {
    mainScreen(state);
    textInPromptBox(console, "Unsaved changes in " + newest.filename().string() +
                                 " could not be read; the file is left as it is.");
    console.showCursor(false);
    console.pause(2);
    return;
  }

  // What Y restores stands behind the question; any other end puts the file's record back.
  const ConfigRecord asRead = state.record;
  const std::string databasePath = state.databasePath;
  state.record = mergeSettings(kept->record, kept->changed, asRead);
  state.databasePath = state.installDir + state.record.databaseFile;
  setChangeFlags(state, kept->changed);
  struct PutBack {
    EditorState& state;
    const ConfigRecord& record;
    const std::string& databasePath;
    bool armed = true;
    ~PutBack() {
      if (!armed) return;
      state.record = record;
      state.databasePath = databasePath;
      setChangeFlags(state, OperatorChanges{});
    }
  } putBack{state, asRead, databasePath};

  mainScreen(state);
  textInPromptBox(console, "Unsaved changes of " + kept->savedAt + " found. Restore? (Y/N)");
  console.showCursor(true);
  console.cursorShape(state.cursorStartLine, state.cursorStopLine);
  for (;;) {
    const std::string key = waitEditorKey(state);  // Esc ends here; the file stays
    const char ch = key.size() == 1 ? key[0] : '\0';
    if (ch == 'Y' || ch == 'y') {
      putBack.armed = false;
      removeQuietly(state, newest);
      return;
    }
    if (ch == 'N' || ch == 'n' || ch == '\r') {
      removeQuietly(state, newest);
      return;
    }
  }
}

std::optional<std::string> keepUnsavedChanges(EditorState& state) {
  if (!state.anyChanged) return std::nullopt;
  RecoveryRecord recovery;
  recovery.savedAt = recoveryTimeText(std::time(nullptr));
  recovery.changed = operatorChanges(state);
  recovery.record = state.record;
  try {
    writeRecoveryFile(installationDirectory(state), recovery, state.recoveryLockWait, *state.files);
    return std::nullopt;
  } catch (const RunTimeError& error) {
    return describeError(error.code());
  }
}

void showNotKept(EditorState& state, const std::string& reason) {
  Console& console = state.console;
  mainScreen(state);
  textInPromptBox(console, "Unsaved changes not kept: " + reason);
  console.showCursor(false);
  beep(console);
  console.pause(2);
}

}  // namespace glim
