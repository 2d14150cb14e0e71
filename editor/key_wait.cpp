#include "editor/editor_state.h"

namespace glim {

std::string waitEditorKey(EditorState& state) {
  for (;;) {
    std::string key = state.console.waitKey();
    if (key.empty()) continue;
    if (key[0] == '\x1b' || key[0] == '\x03') throw QuitEditor{};
    return key;
  }
}

}  // namespace glim
