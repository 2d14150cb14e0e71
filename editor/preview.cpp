#include <memory>
#include <string>

#include "base/ascii.h"
#include "config/display_options.h"
#include "config/message_database.h"
#include "config/text_file.h"
#include "console/keys.h"
#include "editor/commands.h"
#include "editor/line_input.h"

namespace glim {
namespace {

constexpr char kLightShade = '\xB0';
constexpr char kLowerHalfBlock = '\xDC';
constexpr char kUpperHalfBlock = '\xDF';

// Shows the messages framed as the bulletin frames them, one message per screen.
class Preview {
 public:
  explicit Preview(EditorState& state) : state_(state), console_(state.console) {}

  Next run();

 private:
  int width() const { return lineNumbersOff_ ? 78 : 74; }
  void showMessage();
  void startRow();
  void writeRun(char ch, int count, int fg, int bg);
  void writeHelpRow();
  void stepForward();
  void stepBack();

  EditorState& state_;
  Console& console_;
  int lineCounter_ = 0;
  // Every preview starts in browse mode without line numbers.
  bool lineNumbersOff_ = true;
  bool sequenceMode_ = false;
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
  if (lineNumbersOff_) return;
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
  const bool sequence = sequenceMode_;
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
  const DisplayOptions& options = state_.options;
  const int w = width();
  const int graphicsColor = screenColorOf(options, 1);
  const int prefaceColor = screenColorOf(options, 2);
  const int messageColor = screenColorOf(options, 3);
  const int backgroundColor = screenColorOf(options, 4);
  const bool graphics = options.graphicsOn != 0;
  const bool halfBlocks = graphics || backgroundColor != 0;

  std::unique_ptr<TextReader> database =
      openDatabaseReader(state_.databasePath, state_.fileBeingOpened);
  lineCounter_ = 0;
  locateMessage(*database, record.nextMessage);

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

  for (int i = 0; i < record.leadingBlankLines; ++i) startRow();
  if (graphics) {
    startRow();
    writeRun(upperLineChar(options.graphicsStyle), w, graphicsColor, 0);
  }
  if (halfBlocks) {
    startRow();
    writeRun(kLowerHalfBlock, w, backgroundColor, 0);
  }

  if (!record.prefaceText.empty()) {
    std::string text = record.prefaceText;
    if (text[0] == kNoUnderlineMarker) text.erase(0, 1);
    std::string shown = (" " + text).substr(0, static_cast<std::size_t>(w));
    startRow();
    console_.setColor(prefaceColor, backgroundColor);
    console_.writeGlyphs(shown);
    console_.writeSpaces(w - static_cast<int>(shown.size()));
    startRow();
    console_.setColor(prefaceColor, backgroundColor);
    std::string underline;
    if (state_.prefaceUnderline) {
      // One dash for every character after the first blank of the shown text.
      std::size_t blank = shown.find(' ');
      underline = " " + std::string(shown.size() - blank - 1, '-');
    }
    console_.write(underline);
    console_.writeSpaces(w - static_cast<int>(underline.size()));
  }

  while (!database->atEnd()) {
    std::string line = database->readTextLine();
    // Deliberately stricter than a separator line: "@@" anywhere ends the shown message.
    if (line.find("@@") != std::string::npos) break;
    std::string shown = " " + line.substr(0, static_cast<std::size_t>(w - 2));
    startRow();
    console_.setColor(messageColor, backgroundColor);
    console_.writeGlyphs(shown);
    console_.writeSpaces(w - static_cast<int>(shown.size()));
  }

  if (halfBlocks) {
    startRow();
    writeRun(kUpperHalfBlock, w, backgroundColor, 0);
  }
  if (graphics) {
    startRow();
    writeRun(lowerLineChar(options.graphicsStyle), w, graphicsColor, 0);
  }
  for (int i = 0; i < record.trailingBlankLines; ++i) startRow();
  database->close();

  console_.newLine();
  writeHelpRow();
}

Next Preview::run() {
  bool show = true;
  for (;;) {
    if (show) showMessage();
    show = true;
    if (sequenceMode_) {
      stepForward();
      console_.pause(2);
      std::string key = console_.readKey();
      if (key.empty()) continue;
      if (keys::isQuitKey(key)) throw QuitEditor{};
      const char k = upperCaseAscii(key[0]);
      if (k == 'S') {
        sequenceMode_ = false;
        stepBack();
        console_.locate(console_.cursorRow(), 1);
        writeHelpRow();
        show = false;
      } else if (k == 'T') {
        lineNumbersOff_ = !lineNumbersOff_;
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
      sequenceMode_ = true;
      stepForward();
    } else if (key == "T") {
      lineNumbersOff_ = !lineNumbersOff_;
    } else if (key == "Q" || key.empty()) {
      stepForward();
      break;
    } else {
      beep(console_);
    }
  }

  state_.settingChanged[kNextMessageSetting] = true;
  console_.showCursor(true);
  console_.cursorShape(state_.cursorStartLine, state_.cursorStopLine);
  return Next::MainScreen;
}

}  // namespace

Next previewCommand(EditorState& state) { return Preview(state).run(); }

}  // namespace glim
