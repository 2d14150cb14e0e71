#pragma once

#include <gtest/gtest.h>

#include <string>

#include "config/config_record.h"
#include "console/scripted_backend.h"
#include "editor/editor_state.h"

namespace glim::test {

// One command run on its own on a scripted console, with the editor as the main screen leaves
// it for a command: the working values derived from the record.
struct CommandBench {
  ScriptedBackend backend;
  Console console{backend};
  EditorState state{console};

  CommandBench() { deriveWorkingValues(state); }
  explicit CommandBench(const ConfigRecord& record) {
    state.record = record;
    deriveWorkingValues(state);
  }

  const Screen& screen() const { return console.screen(); }
  void press(const std::string& keys) { backend.pressKeys(keys); }
  // True when the command ended (in the main screen), false when it waits for a further key.
  bool run(Next (*command)(EditorState&), const std::string& keys) {
    backend.pressKeys(keys);
    try {
      EXPECT_EQ(command(state), Next::MainScreen);
      return true;
    } catch (const ScriptExhausted&) {
      return false;
    }
  }
  // Runs the command on the keys and says where it ended; a key wait beyond them throws
  // ScriptExhausted.
  Next runTo(Next (*command)(EditorState&), const std::string& keys) {
    backend.pressKeys(keys);
    return command(state);
  }
  // How many settings are marked as changed.
  int flagsSet() const {
    int n = 0;
    for (bool flag : state.settingChanged) n += flag;
    return n;
  }
};

}  // namespace glim::test
