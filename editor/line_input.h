#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "editor/editor_state.h"

namespace glim {

struct LineInputOptions {
  int maxLength = 0;  // 0 = no limit
  bool upperCase = false;
  bool singleKey = false;
  bool noEcho = false;
  bool digitsOnly = false;
  bool fileNameRules = false;
  bool pathRules = false;
  std::optional<std::string> preset;
};

// Single-key mode as the callers use it: upper case, maxLength 2.
inline LineInputOptions singleKeyOptions(bool noEcho) {
  LineInputOptions options;
  options.singleKey = true;
  options.upperCase = true;
  options.maxLength = 2;
  options.noEcho = noEcho;
  return options;
}

// Reads a text at the cursor. On return the cursor is at column 1 of the row below.
std::string lineInput(EditorState& state, const LineInputOptions& options);

enum class YesNoAnswer { Yes, No, Abort };
YesNoAnswer askYesNo(EditorState& state, bool defaultYes);

// A single-line frame from column m to 80 - m on rows 20 to 22.
void openPromptBox(EditorState& state, int margin);
// Blanks columns promptMargin to 80 - promptMargin of rows 20 to 22 and hides the cursor.
void clearPromptArea(EditorState& state);

}  // namespace glim
