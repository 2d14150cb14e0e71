#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/keys.h"
#include "console/scripted_backend.h"

namespace glim {
namespace {

// The console's key reads give the keys the operator typed: pasted keys are passed over, and a
// typed Ctrl-Z suspends the program instead of being a key.
TEST(ConsoleKeys, PastedKeysAreNoKeyPresses) {
  ScriptedBackend backend;
  Console console(backend);
  backend.pasteText("x\r");
  backend.pressKeys("a");
  backend.pasteText("\x1b");
  EXPECT_EQ(console.waitKey(), "a");
  EXPECT_EQ(console.readKey(), "");
  EXPECT_EQ(backend.keysLeft(), 0u);

  backend.pasteText("y");
  backend.pressKeys("b");
  EXPECT_EQ(console.readKey(), "b");
}

TEST(ConsoleKeys, LineInputGetsPastedKeysMarked) {
  ScriptedBackend backend;
  Console console(backend);
  backend.pasteText("x");
  backend.pressKeys("y");
  EXPECT_EQ(console.waitKeyPress(), KeyPress("x", true));
  EXPECT_EQ(console.waitKeyPress(), KeyPress("y", false));
}

TEST(ConsoleKeys, TypedCtrlZSuspendsAndIsNoKey) {
  ScriptedBackend backend;
  Console console(backend);
  backend.pressKeys(
      "\x1a"
      "a\x1a");
  EXPECT_EQ(console.waitKey(), "a");
  EXPECT_EQ(backend.suspendCount(), 1);
  EXPECT_EQ(console.readKey(), "");
  EXPECT_EQ(backend.suspendCount(), 2);

  backend.pasteText("\x1a");  // a pasted Ctrl-Z is pasted text, not the key
  EXPECT_EQ(console.waitKeyPress(), KeyPress("\x1a", true));
  EXPECT_EQ(backend.suspendCount(), 2);
}

}  // namespace
}  // namespace glim
