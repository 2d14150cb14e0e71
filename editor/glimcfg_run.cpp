#include "editor/glimcfg_run.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "base/run_time_error.h"
#include "config/config_record.h"
#include "console/backend.h"
#include "editor/command_prompt.h"
#include "editor/editor_state.h"
#include "editor/main_screen.h"
#include "editor/unsaved_changes.h"
#include "messages/special_names.h"

namespace glim {
namespace {

// Clears the screen, ends the console and leaves nothing shown.
int quitEditor(Console& console) {
  console.clearScreen();
  console.shutdown(false);
  return 0;
}

// The report of a run-time error, left standing after the program has ended.
int reportError(Console& console, const RunTimeError& error) {
  const int code = error.code();
  try {
    console.clearScreen();
    std::string first;
    std::string second;
    std::string third;
    if (code == kFileNotFound) {
      first = "GLIMBER is unable to find " + error.shownPath() + "!";
      second = "Verify the 'SET GLM=' statement in your AUTOEXEC.BAT file";
      third = "and reboot your computer after corrections are made.";
    } else {
      first = "GLIMCFG has incurred an undefined error!";
      second = "Please consult GLIMBER.DOC for possible errors";
      third = "in the installation of your GLIMBER files.";
    }
    // The carriage return ends the line and the line break leaves the next row empty.
    console.write(first + "\r");
    console.newLine();
    console.write(second);
    console.newLine();
    console.write(third);
    console.newLine();
    console.pause(4);
  } catch (const RunTimeError&) {
    // The report itself could not be drawn; end all the same.
  }
  console.shutdown(true);
  return 1;
}

}  // namespace

int runGlimcfg(Console& console, const EditorRunOptions& options) {
  console.setTextScreen();
  EditorState state(console);
  state.files = options.files != nullptr ? options.files : &hostFileOps();
  state.randomSeed = options.randomSeed;

  state.environment = options.environment;
  state.installDir = findInstallDir(state.environment);
  bool mono = options.commandLine.find_first_of("Mm") != std::string::npos;
  state.cursorStartLine = mono ? 11 : 6;
  state.cursorStopLine = state.cursorStartLine + 1;
  state.configPath = state.installDir + "GLIMBER.CFG";
  state.workFilePath = state.installDir + kWorkFileName;

  // Why pending changes could not be kept, told once the terminal is the shell's again.
  std::optional<std::string> notKept;
  auto endKeeping = [&](bool changesSettled) {
    if (!changesSettled) notKept = keepUnsavedChanges(state);
    const int status = quitEditor(console);
    if (notKept) std::fprintf(stderr, "glimcfg: unsaved changes not kept: %s\n", notKept->c_str());
    return status;
  };
  try {
    state.record = namingFile(
        state.configPath, [&] { return readConfig(state.configPath, state.environment.drives); });
    state.databasePath = state.installDir + state.record.databaseFile;
    offerUnsavedChanges(state);

    Next next = Next::MainScreen;
    bool keepFailed = false;
    for (;;) {
      try {
        for (;;) {
          if (next == Next::MainScreen) mainScreen(state);
          next = commandPrompt(state);
        }
      } catch (const QuitEditor& quit) {
        // A second Esc after the changes could not be kept leaves without them.
        if (quit.changesSettled || keepFailed) return quitEditor(console);
        const std::optional<std::string> reason = keepUnsavedChanges(state);
        if (!reason) return quitEditor(console);
        // The main screen stays, so that X can still save them.
        keepFailed = true;
        showNotKept(state, *reason);
        next = Next::MainScreen;
      }
    }
  } catch (const QuitEditor& quit) {
    // Esc at the restore question: nothing is pending yet.
    return endKeeping(quit.changesSettled);
  } catch (const InputClosed&) {
    // A hang-up, a closed terminal, a read error or a signal that ends the program.
    return endKeeping(false);
  } catch (const RunTimeError& error) {
    return reportError(console, error);
  } catch (const std::exception&) {
    return reportError(console, RunTimeError(0));
  }
}

}  // namespace glim
