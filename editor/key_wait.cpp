/*
 * Wraps the console's key waits for the editor: empty keys are skipped, so callers may read
 * key[0], and a quit key becomes a QuitEditor exception.
 */
#include "console/keys.h"
#include "editor/editor_state.h"

namespace glim {

std::string waitEditorKey(EditorState& state) {
  for (;;) {
    std::string key = state.console.waitKey();
    if (key.empty()) continue;
    if (keys::isQuitKey(key)) throw QuitEditor{};
    return key;
  }
}

KeyPress waitEditorTextKey(EditorState& state) {
  for (;;) {
    KeyPress press = state.console.waitKeyPress();
    if (press.key.empty()) continue;
    // Tested before the quit keys, so that an Esc inside pasted text is dropped instead of ending
    // the editor.
    if (press.pasted) {
      const unsigned char code = static_cast<unsigned char>(press.key[0]);
      if (press.key.size() == 1 && code >= 32 && code <= 126) return press;
      continue;
    }
    if (keys::isQuitKey(press.key)) throw QuitEditor{};
    return press;
  }
}

}  // namespace glim
