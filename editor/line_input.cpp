#include "editor/line_input.h"

#include <string>

#include "base/ascii.h"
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

}  // namespace

std::string lineInput(EditorState& state, const LineInputOptions& options) {
  Console& console = state.console;
  std::string text;
  bool presetShown = false;
  if (options.preset) {
    console.write(*options.preset);
    text = *options.preset;
    presetShown = true;
  }
  auto echo = [&](std::string_view s) {
    if (!options.noEcho) console.write(s);
  };
  // A paste that the rules refuse in part beeps once, not once for each refused character.
  bool pasted = false;
  bool pasteBeeped = false;
  auto refuse = [&] {
    if (pasted && pasteBeeped) return;
    pasteBeeped = pasted;
    beep(console);
  };

  for (;;) {
    if (options.noEcho) {
      console.showCursor(false);
    } else {
      showEditorCursor(state);
    }
    // Refused and ignored keys wait again without touching the cursor.
    for (;;) {
      // A one-key answer is typed, never pasted; a text may be pasted.
      KeyPress press =
          options.singleKey ? KeyPress(waitEditorKey(state)) : waitEditorTextKey(state);
      pasted = press.pasted;
      if (!pasted) pasteBeeped = false;
      const std::string& key = press.key;
      unsigned char code = static_cast<unsigned char>(key[0]);

      if (code == 8 || code == 127) {
        if (!text.empty()) {
          text.pop_back();
          for (char ch : kEraseSequence) writeEach(console, ch, 1);
        }
        presetShown = false;
        break;
      }
      if (presetShown && code != 13 && code != 32) {
        eraseShownText(console, text);
        text.clear();
      }
      presetShown = false;

      if (code == 25) {  // Ctrl-Y: start afresh, the preset is not shown again
        eraseShownText(console, text);
        text.clear();
        break;
      }
      if (code == 13) {
        endInput(console);
        return text;
      }
      if (options.maxLength != 0 && static_cast<int>(text.size()) >= options.maxLength) {
        refuse();
        continue;
      }
      if (options.digitsOnly && (key.size() != 1 || code < '0' || code > '9')) {
        refuse();
        continue;
      }
      // A path whose first key is "/" is a host path: kept as typed, no drive completion.
      const bool hostPath = options.pathRules && (text.empty() ? code == '/' : text.front() == '/');
      if (options.upperCase && !hostPath)
        code = static_cast<unsigned char>(upperCaseAscii(static_cast<char>(code)));
      if (code < 32 || code > 126) continue;  // other control and extended keys
      char ch = static_cast<char>(code);

      if (options.fileNameRules) {
        std::size_t n = text.size();
        std::size_t dot = text.find('.');
        bool hasDot = dot != std::string::npos;
        std::size_t d = hasDot ? dot + 1 : 0;  // 1-based position
        if (ch == ' ' || (ch == '.' && (hasDot || n == 0 || n > 8)) || (hasDot && n > d + 2)) {
          refuse();
          continue;
        }
        if (n == 8 && !hasDot && ch != '.') {
          text += '.';
          echo(".");
        }
      }
      if (options.pathRules && hostPath) {
        if (ch == ' ') {
          refuse();
          continue;
        }
      } else if (options.pathRules) {
        std::size_t n = text.size();
        bool hasColon = text.find(':') != std::string::npos;
        if (ch == ' ' || (n == 0 && (ch < 'A' || ch > 'Z'))) {
          refuse();
          continue;
        }
        if (n == 1 && ch != ':' && !hasColon) {
          text += ":\\";
          echo(":\\");
        } else if (hasColon && n == 2 && ch != '\\') {
          text += '\\';
          echo("\\");
        }
      }
      echo(std::string_view(&ch, 1));
      if (options.singleKey) {
        text = std::string(1, ch);
        endInput(console);
        return text;
      }
      text += ch;
      break;
    }
  }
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
