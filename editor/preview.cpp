#include "editor/preview.h"

#include <string>

#include "base/ascii.h"
#include "base/pc_colors.h"
#include "base/run_time_error.h"
#include "bulletin/frame.h"
#include "bulletin/message_scan.h"
#include "config/config_record.h"
#include "console/keys.h"
#include "editor/line_input.h"
#include "files/host_path.h"
#include "messages/message_database.h"
#include "screens/screen_helpers.h"

namespace glim {
namespace {

constexpr char kLightShade = '\xB0';
// "NN: " before each row while line numbers are on.
constexpr int kLinePrefixWidth = 4;

// glimber runs made while the editor was open have moved nextMessage on, and its store commands
// may have changed the count. While the operator has set neither the database, its count nor
// the next message in this session, a look starts where the file stands now, so that the save
// does not take the runs back. Numbers of another database, or of a file that is not version 5,
// are not taken.
void followTheFile(EditorState& state) {
  const auto& changed = state.settingChanged;
  if (changed[kDatabaseSetting] || changed[kMessageCountSetting] || changed[kNextMessageSetting]) {
    return;
  }
  try {
    const ConfigRecord onDisk = readConfig(state.configPath, state.environment.drives);
    if (!readsAsVersion5(state.configPath, onDisk, state.environment.drives)) return;
    if (onDisk.databaseFile != state.record.databaseFile) return;
    state.record.messageCount = onDisk.messageCount;
    state.record.nextMessage = onDisk.nextMessage;
  } catch (const RunTimeError&) {
    // The editor's own numbers serve.
  }
}

// Shows the messages framed as the bulletin frames them, one message per screen.
class Preview {
 public:
  explicit Preview(EditorState& state) : state_(state), console_(state.console) {}

  Next run();

 private:
  int width() const { return lineNumbersOff_ ? kBulletinWidth : kBulletinWidth - kLinePrefixWidth; }
  void showMessage();
  void startRow();
  void writeRun(char ch, int count, int fg, int bg);
  void writeHelpRow();
  void stepForward();
  void stepBack();
  // What a key leaves: the message shown again, the screen kept as it is, or the preview over.
  enum class KeyResult { Show, Keep, Done };
  KeyResult sequenceKey();
  KeyResult browseKey();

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
  std::string prefix =
      std::string(lineCounter_ < 10 ? "0" : "") + std::to_string(lineCounter_) + ": ";
  console_.setColor(pc::kLightGray, pc::kBlack);
  console_.write(prefix);
}

void Preview::writeRun(char ch, int count, int fg, int bg) {
  console_.setColor(fg, bg);
  console_.writeGlyphs(std::string(static_cast<std::size_t>(count), ch));
}

void Preview::writeHelpRow() {
  const bool sequence = sequenceMode_;
  const int side = sequence ? 21 : 8;
  writeRun(kLightShade, side, pc::kLightGray, pc::kBlack);
  console_.setColor(pc::kBlack, pc::kLightGray);
  console_.write(sequence ? "  [Q]uit, S>top, T>oggle Line Nums  "
                          : "  [Q]uit, N>ext Msg, P>rev Msg, S>eq Msgs, T>oggle Line Nums  ");
  writeRun(kLightShade, side, pc::kLightGray, pc::kBlack);
  console_.setColor(pc::kLightGray, pc::kBlack);
  console_.showCursor(false);
}

void Preview::showMessage() {
  const ConfigRecord& record = state_.record;
  MessageScan message = namingFile(state_.databasePath, [&] {
    return scanMessage(toHostPath(state_.databasePath, state_.environment.drives),
                       record.nextMessage, false);
  });
  lineCounter_ = 0;

  console_.setColor(pc::kLightGray, pc::kBlack);
  console_.clearScreen();
  writeRun(kLightShade, 27, pc::kLightGray, pc::kBlack);
  console_.setColor(pc::kBlack, pc::kLightGray);
  console_.write("  GLIMBER #");
  console_.setColor(pc::kBlue, pc::kLightGray);
  console_.write(formatMessageNumber(record.nextMessage));
  console_.setColor(pc::kBlack, pc::kLightGray);
  console_.write(" PREVIEW  ");
  writeRun(kLightShade, 27, pc::kLightGray, pc::kBlack);

  for (const FrameRow& row : buildFrame(record, state_.options, state_.prefaceUnderline,
                                        message.body, width(), FrameCut::Bytes)) {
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
  followTheFile(state_);
  KeyResult result = KeyResult::Show;
  for (;;) {
    if (result == KeyResult::Show) showMessage();
    result = sequenceMode_ ? sequenceKey() : browseKey();
    if (result == KeyResult::Done) break;
  }

  state_.settingChanged[kNextMessageSetting] = true;
  console_.showCursor(true);
  console_.cursorShape(state_.cursorStartLine, state_.cursorStopLine);
  return Next::MainScreen;
}

// The sequence shows the next message every two seconds, or at once at a key.
Preview::KeyResult Preview::sequenceKey() {
  stepForward();
  console_.pause(2);
  std::string key = console_.readKey();
  if (key.empty()) return KeyResult::Show;
  if (keys::isQuitKey(key)) throw QuitEditor{};
  const char k = upperCaseAscii(key[0]);
  if (k == 'S') {
    sequenceMode_ = false;
    stepBack();
    console_.locate(console_.cursorRow(), 1);
    writeHelpRow();
    return KeyResult::Keep;
  }
  if (k == 'T') {
    lineNumbersOff_ = !lineNumbersOff_;
  } else if (k == 'Q' || k == '\r') {
    return KeyResult::Done;
  } else {
    beep(console_);
  }
  return KeyResult::Show;
}

Preview::KeyResult Preview::browseKey() {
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
    return KeyResult::Done;
  } else {
    beep(console_);
  }
  return KeyResult::Show;
}

}  // namespace

Next previewCommand(EditorState& state) { return Preview(state).run(); }

}  // namespace glim
