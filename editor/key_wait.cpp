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

}  // namespace glim
