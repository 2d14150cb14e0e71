// Arbitrary key sequences into lineInput with fuzzer-chosen options on the scripted console.
// Invariants: only codes 32-126 are typed into the text (a preset may carry anything); the text
// stays within maxLength (a preset may be longer; the file-name and path rules may add their
// "." or ":\" after the length test, so those rules get that much room); upper case (but for a
// host path, "/" first with the path rules), digits and single-key mode hold; the cursor is on
// the screen at every key wait and at column 1 of the next row on return; without echo nothing
// is drawn but Enter's blank; with echo the row shows the text. QuitEditor (Esc, Ctrl-C) and ScriptExhausted are normal ends.
//
// Input: byte 0 flags, byte 1 maxLength, byte 2 start column, byte 3 start row, then (with the
// preset flag) a length byte and the preset, then keys: 0xFF and a scan code is an extended key,
// any other byte is that key.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/keys.h"
#include "console/scripted_backend.h"
#include "editor/line_input.h"

namespace {

[[noreturn]] void fault(const char* what) {
  std::fprintf(stderr, "fuzz_line_input: %s\n", what);
  std::abort();
}

void checkCursor(const glim::Screen& screen) {
  const auto& cursor = screen.cursor();
  if (cursor.row < 1 || cursor.row > glim::Screen::kRows || cursor.column < 1 ||
      cursor.column > glim::Screen::kColumns)
    fault("cursor off the screen");
}

// Checks the cursor each time the screen is sent, which the console does at every key wait.
class CheckingBackend : public glim::ScriptedBackend {
 public:
  void present(const glim::Screen& screen) override {
    checkCursor(screen);
    ScriptedBackend::present(screen);
  }
};

std::string cellBytes(const glim::Screen& screen, int row, int column, int length) {
  std::string bytes;
  for (int c = column; c < column + length; ++c) bytes += static_cast<char>(screen.cell(row, c).ch);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  std::size_t i = 0;
  const std::uint8_t flags = data[i++];
  glim::LineInputOptions options;
  options.upperCase = flags & 1;
  options.singleKey = flags & 2;
  options.noEcho = flags & 4;
  options.digitsOnly = flags & 8;
  options.fileNameRules = flags & 16;
  options.pathRules = flags & 32;
  options.maxLength = data[i++] % 48;
  const int startColumn = 1 + data[i++] % 80;
  const int startRow = 1 + data[i++] % 25;
  if ((flags & 64) && i < size) {
    std::size_t length = data[i++] % 100;
    std::string preset;
    while (preset.size() < length && i < size) preset += static_cast<char>(data[i++]);
    options.preset = preset;
  }
  CheckingBackend backend;
  std::size_t printableKeys = 0;
  while (i < size) {
    std::uint8_t b = data[i++];
    if (b == 0xFF && i < size) {
      backend.pressKey(glim::keys::extended(data[i++]));
    } else {
      backend.pressKey(std::string(1, static_cast<char>(b)));
      if (b >= 32 && b <= 126) ++printableKeys;
    }
  }

  glim::Console console(backend);
  glim::EditorState state(console);
  console.setTextScreen();
  // A pattern on the screen, so that what lineInput draws can be told from what was there.
  console.setColor(6, 1);
  for (int r = 1; r <= 25; ++r) {
    console.locate(r, 1);
    console.writeGlyphs(std::string(r == 25 ? 79 : 80, static_cast<char>('a' + r % 26)));
  }
  console.setColor(7, 0);
  console.locate(startRow, startColumn);
  const glim::Screen before = console.screen();

  std::string text;
  try {
    text = glim::lineInput(state, options);
  } catch (const glim::QuitEditor&) {
    checkCursor(console.screen());
    return 0;
  } catch (const glim::ScriptExhausted&) {
    checkCursor(console.screen());
    return 0;
  }
  const glim::Screen& screen = console.screen();
  checkCursor(screen);
  if (screen.cursorColumn() != 1) fault("cursor not at column 1 after the input");

  const std::string preset = options.preset.value_or("");
  std::size_t kept = 0;  // how much of the text is the preset's start
  while (kept < text.size() && kept < preset.size() && text[kept] == preset[kept]) ++kept;
  const bool presetOnly = options.preset && text == preset.substr(0, text.size());
  // With the path rules, a text whose first character is "/" is a host path, kept as typed.
  const bool hostPath = options.pathRules && !text.empty() && text[0] == '/';
  for (std::size_t k = kept; k < text.size(); ++k) {
    unsigned char c = static_cast<unsigned char>(text[k]);
    if (c < 32 || c > 126) fault("a control or non-ASCII byte typed into the text");
    if (options.upperCase && !hostPath && c >= 'a' && c <= 'z') fault("lower case with upperCase");
    if (options.digitsOnly && !options.fileNameRules && !options.pathRules && (c < '0' || c > '9'))
      fault("a non-digit with digitsOnly");
  }
  if (options.maxLength != 0) {
    std::size_t room = options.maxLength + (options.pathRules ? 2 : options.fileNameRules ? 1 : 0);
    if (text.size() > room && text.size() > preset.size()) fault("longer than maxLength");
  }
  if (options.singleKey && text.size() > 1 && !presetOnly) fault("more than one key in singleKey");

  // Nothing wrapped or scrolled: the row shows exactly what was echoed.
  bool printablePreset = true;
  for (char c : preset) printablePreset &= c >= 32 && c <= 126;
  // A preset is printed with the console's control codes acting (as the main screen prints it),
  // so only a printable one keeps to the row.
  // Without echo only single-key mode (as every caller uses it) keeps the text empty until the
  // end; a longer text is rubbed out by Backspace and Ctrl-Y although it was never shown, which
  // moves the cursor left of where the input started.
  const bool oneRow = (!options.noEcho || options.singleKey) && printablePreset && startRow < 25 &&
                      startColumn + preset.size() + printableKeys + 3 <= 80;
  if (oneRow && screen.cursorRow() != startRow + 1) fault("cursor not on the next row");
  if (oneRow && options.noEcho && !options.preset) {
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) {
        bool enterBlank = r == startRow && c == startColumn;
        if (!enterBlank && !(screen.cell(r, c) == before.cell(r, c))) fault("drawn without echo");
      }
  }
  if (oneRow && !options.noEcho && !options.singleKey) {
    if (cellBytes(screen, startRow, startColumn, static_cast<int>(text.size()) + 1) != text + " ")
      fault("the row does not show the text");
  }
  return 0;
}
