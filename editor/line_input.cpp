#include "editor/line_input.h"

#include <string>

#include "base/ascii.h"
#include "console/keys.h"
#include "screens/screen_helpers.h"

namespace glim {
namespace {

constexpr char kCursorLeft = '\x1d';
constexpr std::string_view kEraseSequence = "\x1d \x1d";

void showEditorCursor(EditorState& state) {
  state.console.showCursor(true);
  state.console.cursorShape(state.cursorStartLine, state.cursorStopLine);
}

// Writes `ch` count times, one byte per write: a run written at once that does not fit in the
// rest of the row would first break the line, and the cursor moves must stay where the text is.
void writeEach(Console& console, char ch, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) console.write(std::string_view(&ch, 1));
}

// Rubs the shown text out; the cursor ends where the text began.
void eraseShownText(Console& console, const std::string& text) {
  std::size_t n = text.size();
  if (n == 0) return;
  writeEach(console, kCursorLeft, n);
  writeEach(console, ' ', n + 1);
  writeEach(console, kCursorLeft, n + 1);
}

// Enter's echo: a space (wiping a stray cursor cell), back, and a line end.
void endInput(Console& console) {
  console.write(" ");
  console.write(std::string(1, kCursorLeft));
  console.newLine();
}

// One run of lineInput: the text so far and what each key does to it.
class LineInput {
 public:
  LineInput(EditorState& state, const LineInputOptions& options)
      : state_(state), console_(state.console), options_(options) {}

  std::string run() {
    showPreset();
    for (;;) {
      showInputCursor();
      // Refused and ignored keys wait again without touching the cursor.
      KeyOutcome outcome;
      do {
        outcome = onKey(readKey());
      } while (outcome == KeyOutcome::Ignored);
      if (outcome == KeyOutcome::Finished) return text_;
    }
  }

 private:
  enum class KeyOutcome { Ignored, Taken, Finished };

  void showPreset() {
    if (!options_.preset) return;
    console_.write(*options_.preset);
    text_ = *options_.preset;
    presetShown_ = true;
  }

  void showInputCursor() {
    if (options_.noEcho) {
      console_.showCursor(false);
    } else {
      showEditorCursor(state_);
    }
  }

  // A one-key answer is typed, never pasted; a text may be pasted.
  std::string readKey() {
    KeyPress press =
        options_.singleKey ? KeyPress(waitEditorKey(state_)) : waitEditorTextKey(state_);
    pasted_ = press.pasted;
    if (!pasted_) pasteBeeped_ = false;
    return press.key;
  }

  KeyOutcome onKey(const std::string& key) {
    auto code = static_cast<unsigned char>(key[0]);
    if (code == keys::kBackspace || code == keys::kDel) return rubOutLast();
    // A preset still shown goes at the first key that is no Enter and no space.
    if (presetShown_ && code != keys::kEnter && code != ' ') clearText();
    presetShown_ = false;
    if (code == keys::kCtrlY) {  // start afresh, the preset is not shown again
      clearText();
      return KeyOutcome::Taken;
    }
    if (code == keys::kEnter) {
      endInput(console_);
      return KeyOutcome::Finished;
    }
    if (isFull() || (options_.digitsOnly && !isDigitKey(key))) return refuse();
    const bool hostPath = isHostPath(code);
    if (options_.upperCase && !hostPath)
      code = static_cast<unsigned char>(upperCaseAscii(static_cast<char>(code)));
    if (code < 32 || code > 126) return KeyOutcome::Ignored;  // other control and extended keys
    return typed(static_cast<char>(code), hostPath);
  }

  KeyOutcome rubOutLast() {
    if (!text_.empty()) {
      text_.pop_back();
      for (char ch : kEraseSequence) writeEach(console_, ch, 1);
    }
    presetShown_ = false;
    return KeyOutcome::Taken;
  }

  void clearText() {
    eraseShownText(console_, text_);
    text_.clear();
  }

  bool isFull() const {
    return options_.maxLength != 0 && static_cast<int>(text_.size()) >= options_.maxLength;
  }

  static bool isDigitKey(const std::string& key) {
    return key.size() == 1 && key[0] >= '0' && key[0] <= '9';
  }

  // A path whose first key is "/" is a host path: kept as typed, no drive completion. A one-key
  // answer replaces the text, so there the key alone tells.
  bool isHostPath(unsigned char code) const {
    const bool firstKey = text_.empty() || options_.singleKey;
    return options_.pathRules && (firstKey ? code == '/' : text_.front() == '/');
  }

  // A paste that the rules refuse in part beeps once, not once for each refused character.
  KeyOutcome refuse() {
    if (pasted_ && pasteBeeped_) return KeyOutcome::Ignored;
    pasteBeeped_ = pasted_;
    beep(console_);
    return KeyOutcome::Ignored;
  }

  // A printable character: the rules of the text may refuse it or complete the text before it.
  KeyOutcome typed(char ch, bool hostPath) {
    if (options_.fileNameRules && !fileNameAllows(ch)) return refuse();
    if (options_.pathRules && !(hostPath ? ch != ' ' : pathAllows(ch))) return refuse();
    echo(std::string_view(&ch, 1));
    if (options_.singleKey) {
      text_ = std::string(1, ch);
      endInput(console_);
      return KeyOutcome::Finished;
    }
    text_ += ch;
    return KeyOutcome::Taken;
  }

  // A DOS name, 8.3: no space, one dot, at most three characters after it; the dot comes by
  // itself after eight characters.
  bool fileNameAllows(char ch) {
    std::size_t n = text_.size();
    std::size_t dot = text_.find('.');
    bool hasDot = dot != std::string::npos;
    std::size_t d = hasDot ? dot + 1 : 0;  // 1-based position
    if (ch == ' ' || (ch == '.' && (hasDot || n == 0 || n > 8)) || (hasDot && n > d + 2))
      return false;
    if (n == 8 && !hasDot && ch != '.') add(".");
    return true;
  }

  // A DOS path: no space, a drive letter first; ":\" and "\" come by themselves after it.
  bool pathAllows(char ch) {
    std::size_t n = text_.size();
    bool hasColon = text_.find(':') != std::string::npos;
    if (ch == ' ' || (n == 0 && (ch < 'A' || ch > 'Z'))) return false;
    if (n == 1 && ch != ':' && !hasColon) {
      add(":\\");
    } else if (hasColon && n == 2 && ch != '\\') {
      add("\\");
    }
    return true;
  }

  // Text that the rules complete the input with, shown as if typed.
  void add(std::string_view completion) {
    text_ += completion;
    echo(completion);
  }

  void echo(std::string_view s) {
    if (!options_.noEcho) console_.write(s);
  }

  EditorState& state_;
  Console& console_;
  const LineInputOptions& options_;
  std::string text_;
  bool presetShown_ = false;
  bool pasted_ = false;       // the key now read came in a paste
  bool pasteBeeped_ = false;  // this paste has had its beep
};

}  // namespace

std::string lineInput(EditorState& state, const LineInputOptions& options) {
  return LineInput(state, options).run();
}

YesNoAnswer askYesNo(EditorState& state, bool defaultYes) {
  showEditorCursor(state);
  for (;;) {
    std::string key = waitEditorKey(state);
    char ch = key[0];
    if (ch == '\r') ch = defaultYes ? 'Y' : 'N';
    const char* word = nullptr;
    YesNoAnswer answer = YesNoAnswer::No;
    if (ch == 'Y' || ch == 'y') {
      word = "Yes";
      answer = YesNoAnswer::Yes;
    } else if (ch == 'N' || ch == 'n') {
      word = "No";
      answer = YesNoAnswer::No;
    } else if (ch == 'A' || ch == 'a') {
      word = "Abort";
      answer = YesNoAnswer::Abort;
    } else {
      continue;  // ignored without a beep
    }
    state.console.write(word);
    state.console.newLine();
    return answer;
  }
}

PromptBox openPromptBox(Console& console, int margin) {
  drawBox(console, BoxStyle::Single, margin, 80 - margin, PromptBox::kTopRow,
          PromptBox::kBottomRow);
  return PromptBox(console, margin);
}

void PromptBox::clear() const {
  console_->showCursor(false);
  for (int row = kTopRow; row <= kBottomRow; ++row) {
    console_->locate(row, margin_);
    console_->write(std::string(81 - 2 * margin_, ' '));
    console_->newLine();
  }
}

}  // namespace glim
