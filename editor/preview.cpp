#include <string>

#include "bulletin/frame.h"
#include "bulletin/message_scan.h"
#include "config/host_path.h"
#include "config/message_database.h"
#include "editor/commands.h"
#include "editor/line_input.h"

namespace glim {
namespace {

constexpr char kLightShade = '\xB0';

// Shows the messages framed as the bulletin frames them, one message per screen.
class Preview {
 public:
  explicit Preview(EditorState& state) : state_(state), console_(state.console) {}

  Next run();

 private:
  int width() const { return state_.lineNumbersOff ? 78 : 74; }
  void showMessage();
  void startRow();
  void writeRun(char ch, int count, int fg, int bg);
  void writeHelpRow();
  void stepForward();
  void stepBack();

  EditorState& state_;
  Console& console_;
  int lineCounter_ = 0;
};

void Preview::stepForward() {
  int next = state_.record.nextMessage + 1;
  if (next > state_.record.messageCount) next = 1;
  state_.record.nextMessage = static_cast<std::int16_t>(next);
}

void Preview::stepBack() {
  int next = state_.record.nextMessage - 1;
  if (next < 1) next = state_.record.messageCount;
  state_.record.nextMessage = static_cast<std::int16_t>(next);
}

// Every row after the title starts on a new screen row with its line-number prefix.
void Preview::startRow() {
  console_.newLine();
  if (state_.lineNumbersOff) return;
  ++lineCounter_;
  std::string prefix = (lineCounter_ < 10 ? "0" : "") + std::to_string(lineCounter_) + ": ";
  console_.setColor(7, 0);
  console_.write(prefix);
}

void Preview::writeRun(char ch, int count, int fg, int bg) {
  console_.setColor(fg, bg);
  console_.writeGlyphs(std::string(static_cast<std::size_t>(count), ch));
}

void Preview::writeHelpRow() {
  const bool sequence = state_.sequenceMode;
  const int side = sequence ? 21 : 8;
  writeRun(kLightShade, side, 7, 0);
  console_.setColor(0, 7);
  console_.write(sequence ? "  [Q]uit, S>top, T>oggle Line Nums  "
                          : "  [Q]uit, N>ext Msg, P>rev Msg, S>eq Msgs, T>oggle Line Nums  ");
  writeRun(kLightShade, side, 7, 0);
  console_.setColor(7, 0);
  console_.showCursor(false);
}

void Preview::showMessage() {
  const ConfigRecord& record = state_.record;
  state_.fileBeingOpened = state_.databasePath;
  MessageScan message = scanMessage(toHostPath(state_.databasePath), record.nextMessage, false);
  lineCounter_ = 0;

  console_.setColor(7, 0);
  console_.clearScreen();
  writeRun(kLightShade, 27, 7, 0);
  console_.setColor(0, 7);
  console_.write("  GLIMBER #");
  console_.setColor(1, 7);
  console_.write(formatMessageNumber(record.nextMessage));
  console_.setColor(0, 7);
  console_.write(" PREVIEW  ");
  writeRun(kLightShade, 27, 7, 0);

  for (const FrameRow& row :
       buildFrame(record, state_.options, state_.prefaceUnderline, message.body, width())) {
    startRow();
    for (const FrameRun& run : row.runs) {
      console_.setColor(run.fg, run.bg);
      console_.writeGlyphs(run.bytes);
    }
  }

  console_.newLine();
  writeHelpRow();
}

Next Preview::run() {
  state_.sequenceMode = false;
  bool show = true;
  for (;;) {
    if (show) showMessage();
    show = true;
    if (state_.sequenceMode) {
      stepForward();
      console_.pause(2);
      std::string key = console_.readKey();
      if (key.empty()) continue;
      char k = key[0];
      if (k == '\x1b' || k == '\x03') throw QuitEditor{};
      if (k >= 'a' && k <= 'z') k = static_cast<char>(k - 'a' + 'A');
      if (k == 'S') {
        state_.sequenceMode = false;
        stepBack();
        console_.locate(console_.cursorRow(), 1);
        writeHelpRow();
        show = false;
      } else if (k == 'T') {
        state_.lineNumbersOff = !state_.lineNumbersOff;
      } else if (k == 'Q' || k == '\r') {
        break;
      } else {
        beep(console_);
      }
      continue;
    }

    std::string key = lineInput(state_, singleKeyOptions(true));
    if (key == "N") {
      stepForward();
    } else if (key == "P") {
      stepBack();
    } else if (key == "S") {
      state_.sequenceMode = true;
      stepForward();
    } else if (key == "T") {
      state_.lineNumbersOff = !state_.lineNumbersOff;
    } else if (key == "Q" || key.empty()) {
      stepForward();
      break;
    } else {
      beep(console_);
    }
  }

  state_.sequenceMode = false;
  state_.settingChanged[kNextMessageSetting] = true;
  console_.showCursor(true);
  console_.cursorShape(state_.cursorStartLine, state_.cursorStopLine);
  return Next::MainScreen;
}

}  // namespace

Next previewCommand(EditorState& state) { return Preview(state).run(); }

}  // namespace glim
