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

// The single-line question frame from column margin to 80 - margin on rows 20 to 22; the
// question stands on the middle row. A command keeps the value to blank the frame again.
class PromptBox {
 public:
  static constexpr int kTopRow = 20;
  static constexpr int kTextRow = 21;
  static constexpr int kBottomRow = 22;

  PromptBox(Console& console, int margin) : console_(&console), margin_(margin) {}
  int margin() const { return margin_; }
  // Blanks the frame's columns of its three rows and hides the cursor.
  void clear() const;

 private:
  Console* console_;
  int margin_;
};

// Draws the frame and returns it.
PromptBox openPromptBox(Console& console, int margin);

}  // namespace glim
