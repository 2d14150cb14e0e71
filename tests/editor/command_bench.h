#pragma once

#include <gtest/gtest.h>

#include <string>

#include "console/scripted_backend.h"
#include "editor/commands.h"

namespace glim::test {

// One command run on its own, with the editor as the command prompt leaves it for a command.
struct CommandBench {
  ScriptedBackend backend;
  Console console{backend};
  EditorState state{console};

  const Screen& screen() const { return console.screen(); }
  // true when the command ended (in the main screen), false when it waits for a further key.
  bool run(Next (*command)(EditorState&), const std::string& keys) {
    backend.pressKeys(keys);
    try {
      EXPECT_EQ(command(state), Next::MainScreen);
      return true;
    } catch (const ScriptExhausted&) {
      return false;
    }
  }
};

}  // namespace glim::test
