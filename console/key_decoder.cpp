#include "key_decoder.h"

#include <algorithm>
#include <string_view>

#include "base/ascii.h"
#include "base/cp437.h"
#include "keys.h"

namespace glim {
namespace {

constexpr std::uint8_t kEsc = 0x1b;
constexpr std::uint8_t kScanShiftTab = 15;
constexpr std::uint8_t kScanAltBackspace = 14;
constexpr std::uint8_t kScanAltEnter = 28;
constexpr std::uint8_t kScanAltTab = 165;
constexpr std::uint8_t kScanAltQ = 16;   // Alt-Q ... Alt-P: 16-25
constexpr std::uint8_t kScanAltA = 30;   // Alt-A ... Alt-L: 30-38
constexpr std::uint8_t kScanAltZ = 44;   // Alt-Z ... Alt-M: 44-50
constexpr std::uint8_t kScanAlt1 = 120;  // Alt-1 ... Alt-9: 120-128
constexpr std::uint8_t kScanAlt0 = 129;
constexpr std::uint8_t kScanAltMinus = 130;
constexpr std::uint8_t kScanAltEquals = 131;
constexpr std::uint8_t kScanAltSemicolon = 39;
constexpr std::uint8_t kScanAltApostrophe = 40;
constexpr std::uint8_t kScanAltBackquote = 41;
constexpr std::uint8_t kScanAltBackslash = 43;
constexpr std::uint8_t kScanAltComma = 51;
constexpr std::uint8_t kScanAltPeriod = 52;
constexpr std::uint8_t kScanAltSlash = 53;
constexpr std::size_t kMaxParams = 16;
constexpr std::size_t kMaxSequence = 32;  // longer ones match no key string
constexpr std::uint8_t kBel = 0x07;
constexpr std::uint8_t kCan = 0x18;
constexpr std::uint8_t kSub = 0x1a;
// The bracketed paste marks, CSI 200~ and CSI 201~.
constexpr int kPasteStart = 200;
constexpr int kPasteEnd = 201;
// An xterm modifier is 1 + the sum of Shift 1, Alt 2, Ctrl 4 and Meta 8: 2 to 16.
constexpr int kMinModifier = 2;
constexpr int kMaxModifier = 16;

std::string plain(std::uint8_t b) { return std::string(1, static_cast<char>(b)); }

// The scan code of an arrow or Home/End final byte, or 0.
std::uint8_t cursorScan(std::uint8_t final) {
  switch (final) {
    case 'A':
      return keys::kScanUp;
    case 'B':
      return keys::kScanDown;
    case 'C':
      return keys::kScanRight;
    case 'D':
      return keys::kScanLeft;
    case 'H':
      return keys::kScanHome;
    case 'F':
      return keys::kScanEnd;
    case 'P':
      return keys::kScanF1;
    case 'Q':
      return keys::kScanF1 + 1;
    case 'R':
      return keys::kScanF1 + 2;
    case 'S':
      return keys::kScanF1 + 3;
    case 'a':
      return keys::kScanUp;  // rxvt: with Shift (CSI) or Ctrl (SS3)
    case 'b':
      return keys::kScanDown;
    case 'c':
      return keys::kScanRight;
    case 'd':
      return keys::kScanLeft;
    default:
      return 0;
  }
}

// The scan code of a VT220-style "CSI n ~" key, or 0.
std::uint8_t tildeScan(int n) {
  switch (n) {
    case 1:
    case 7:
      return keys::kScanHome;  // 7 and 8: rxvt
    case 2:
      return keys::kScanInsert;
    case 3:
      return keys::kScanDelete;
    case 4:
    case 8:
      return keys::kScanEnd;
    case 5:
      return keys::kScanPageUp;
    case 6:
      return keys::kScanPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return keys::kScanF1 + (n - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return keys::kScanF1 + 5 + (n - 17);
    case 23:
      return keys::kScanF11;
    case 24:
      return keys::kScanF12;
    default:
      return 0;
  }
}

// The first number of "n;m..." (1 when empty), or -1 when the text holds anything but digits
// and semicolons (private sequences, intermediates, an overlong parameter list).
int firstParam(const std::string& params) {
  int value = -1;
  for (char c : params) {
    if (c == ';') break;
    if (c < '0' || c > '9') return -1;
    value = (value < 0 ? 0 : value) * 10 + (c - '0');
    if (value > 9999) return -1;
  }
  for (char c : params)
    if ((c < '0' || c > '9') && c != ';') return -1;
  return value < 0 ? 1 : value;
}

// The second number of "n;m..." (the xterm modifier), or -1 when there is none.
int secondParam(const std::string& params) {
  std::size_t semicolon = params.find(';');
  if (semicolon == std::string::npos) return -1;
  return firstParam(params.substr(semicolon + 1));
}

// The PC scan code of Alt and the key `b`, or 0 when the PC keyboard has none. Alt and a
// letter gives the letter key's scan code: the rows Q-P, A-L and Z-M of the keyboard.
std::uint8_t altScan(std::uint8_t b) {
  switch (b) {
    case 0x7f:
    case '\b':
      return kScanAltBackspace;
    case '\r':
    case '\n':
      return kScanAltEnter;
    case '\t':
      return kScanAltTab;
    default:
      break;
  }
  static constexpr struct {
    std::string_view letters;
    std::uint8_t firstScan;
  } kLetterRows[] = {{"QWERTYUIOP", kScanAltQ}, {"ASDFGHJKL", kScanAltA}, {"ZXCVBNM", kScanAltZ}};
  b = static_cast<std::uint8_t>(upperCaseAscii(static_cast<char>(b)));
  for (const auto& row : kLetterRows)
    if (std::size_t at = row.letters.find(static_cast<char>(b)); at != std::string_view::npos)
      return static_cast<std::uint8_t>(row.firstScan + at);
  if (b >= '1' && b <= '9') return static_cast<std::uint8_t>(kScanAlt1 + (b - '1'));
  switch (b) {
    case '0':
      return kScanAlt0;
    case '-':
      return kScanAltMinus;
    case '=':
      return kScanAltEquals;
    case ';':
      return kScanAltSemicolon;
    case '\'':
      return kScanAltApostrophe;
    case '`':
      return kScanAltBackquote;
    case '\\':
      return kScanAltBackslash;
    case ',':
      return kScanAltComma;
    case '.':
      return kScanAltPeriod;
    case '/':
      return kScanAltSlash;
    default:
      return 0;
  }
}

// The CP437 byte (128-255) that shows code point `cp`, or 0.
std::uint8_t cp437ByteOf(std::uint32_t cp) {
  for (int b = 128; b < 256; ++b)
    if (cp437ToUnicode(static_cast<std::uint8_t>(b)) == cp) return static_cast<std::uint8_t>(b);
  return 0;
}

}  // namespace

KeyDecoder::KeyDecoder(std::int64_t escapeDelayMs, std::vector<KeyString> keyStrings)
    : escapeDelayMs_(escapeDelayMs < 0 ? kEscapeDelayMs : escapeDelayMs),
      sequenceDelayMs_(std::max(kSequenceDelayMs, escapeDelayMs_)) {
  // Only strings that start with Esc: a terminal description never turns a plain byte into
  // another key here.
  for (KeyString& entry : keyStrings)
    if (entry.bytes.size() >= 2 && entry.bytes.size() <= kMaxSequence &&
        static_cast<std::uint8_t>(entry.bytes[0]) == kEsc && !entry.key.empty())
      keyStrings_.push_back(std::move(entry));
}

std::int64_t KeyDecoder::escapeDelayFrom(const char* text) {
  if (text == nullptr || *text == '\0') return kEscapeDelayMs;
  std::int64_t value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return kEscapeDelayMs;
    value = value * 10 + (*p - '0');
    if (value > 60000) return kEscapeDelayMs;  // a minute: no longer a delay but a typo
  }
  return value;
}

std::int64_t KeyDecoder::delayMs() const {
  bool justStarted = state_ == State::Escape ||
                     (state_ == State::ControlString && stringLength_ == 0 && !stringEscape_) ||
                     (state_ == State::Ss3 && params_.empty()) || state_ == State::CsiDollar;
  return justStarted ? escapeDelayMs_ : sequenceDelayMs_;
}

std::vector<KeyPress> KeyDecoder::feed(std::string_view bytes, std::int64_t msSincePrevious) {
  std::vector<KeyPress> out;
  if (bytes.empty()) return expire(msSincePrevious);
  out = expire(msSincePrevious);
  if (msSincePrevious > escapeDelayMs_) afterCr_ = false;
  if (inPaste_ && msSincePrevious >= kPasteIdleMs && !pending()) inPaste_ = false;
  for (char c : bytes) input(static_cast<std::uint8_t>(c), out);
  return out;
}

std::vector<KeyPress> KeyDecoder::expire(std::int64_t msSincePrevious) {
  std::vector<KeyPress> out;
  if (pending() && msSincePrevious >= delayMs()) expired(out);
  for (KeyPress& key : out) key.pasted = inPaste_;
  return out;
}

// The paste marks themselves give no key, so every key that one byte completes lies wholly
// inside or outside the paste.
void KeyDecoder::input(std::uint8_t b, std::vector<KeyPress>& out) {
  std::size_t first = out.size();
  byte(b, out);
  for (std::size_t i = first; i < out.size(); ++i) out[i].pasted = inPaste_;
}

void KeyDecoder::expired(std::vector<KeyPress>& out) {
  std::uint8_t alt = 0;
  if (state_ == State::Escape)
    out.push_back(plain(kEsc));
  else if (state_ == State::ControlString && stringLength_ == 0 && !stringEscape_)
    return introducerKey(out);
  else if (state_ == State::Ss3 && params_.empty())
    alt = altScan('O');
  else if (state_ == State::CsiDollar)
    return finishCsi('~', out);
  if (alt != 0) out.push_back(keys::extended(alt));
  reset();
}

void KeyDecoder::introducerKey(std::vector<KeyPress>& out) {
  std::uint8_t scan = altScan(introducer_);
  out.push_back(scan != 0 ? keys::extended(scan) : plain(introducer_));
  reset();
}

bool KeyDecoder::describedKey(std::vector<KeyPress>& out) {
  for (const KeyString& entry : keyStrings_)
    if (entry.bytes == sequence_) {
      out.push_back(entry.key);
      reset();
      return true;
    }
  return false;
}

void KeyDecoder::byte(std::uint8_t b, std::vector<KeyPress>& out) {
  bool wasCr = afterCr_;
  afterCr_ = false;
  if (collectsSequence()) rememberSequenceByte(b);
  switch (state_) {
    case State::Ground:
      if (b == '\n' && wasCr) return;  // CR LF is one Enter
      ground(b, out);
      afterCr_ = (b == '\r');
      return;
    case State::Escape:
      return escape(b, out);
    case State::ControlString:
      return controlString(b, out);
    case State::MouseBytes:
      if (--mouseLeft_ == 0) reset();
      return;
    case State::Csi:
      return csi(b, out);
    case State::CsiDollar:
      return csiDollar(b, out);
    case State::CsiLinux:
      return csiLinux(b, out);
    case State::Ss3:
      return ss3(b, out);
    case State::Utf8:
      return utf8(b, out);
  }
}

bool KeyDecoder::collectsSequence() const {
  return state_ == State::Escape || state_ == State::Csi || state_ == State::CsiLinux ||
         state_ == State::Ss3;
}

void KeyDecoder::rememberSequenceByte(std::uint8_t b) {
  if (sequence_.size() < kMaxSequence + 1) sequence_ += static_cast<char>(b);
}

void KeyDecoder::addParam(std::uint8_t b) {
  if (params_.size() < kMaxParams)
    params_ += static_cast<char>(b);
  else
    params_ = "?";  // too long: remember only that it is unknown
}

void KeyDecoder::restartWith(std::uint8_t b, std::vector<KeyPress>& out) {
  reset();
  byte(b, out);
}

void KeyDecoder::csi(std::uint8_t b, std::vector<KeyPress>& out) {
  if (b == '[' && params_.empty()) {
    state_ = State::CsiLinux;
  } else if (b == '$' && firstParam(params_) >= 0 && !params_.empty()) {
    state_ = State::CsiDollar;  // rxvt's Shift with an editing key, or a mode report
  } else if (b >= 0x20 && b <= 0x3f) {
    addParam(b);
  } else if (b >= 0x40 && b <= 0x7e) {
    finishCsi(b, out);
  } else {
    restartWith(b, out);  // a broken sequence: drop it, the byte starts afresh
  }
}

void KeyDecoder::csiDollar(std::uint8_t b, std::vector<KeyPress>& out) {
  if (b == 'y') {
    reset();  // "CSI n;m $ y": a report of a mode, no key
  } else {
    finishCsi('~', out);  // "CSI n $" was the whole key
    byte(b, out);
  }
}

void KeyDecoder::csiLinux(std::uint8_t b, std::vector<KeyPress>& out) {
  if (describedKey(out)) return;
  reset();
  if (b >= 'A' && b <= 'E')
    out.push_back(keys::extended(keys::kScanF1 + (b - 'A')));
  else if (b < 0x20 || b > 0x7e)
    byte(b, out);
}

void KeyDecoder::ss3(std::uint8_t b, std::vector<KeyPress>& out) {
  if (b >= 0x30 && b <= 0x3f) {
    addParam(b);
  } else if (b >= 0x40 && b <= 0x7e) {
    finishSs3(b, out);
  } else {
    restartWith(b, out);
  }
}

void KeyDecoder::utf8(std::uint8_t b, std::vector<KeyPress>& out) {
  if (b < 0x80 || b > 0xbf) return restartWith(b, out);  // a cut-off character is dropped
  codePoint_ = (codePoint_ << 6) | (b & 0x3f);
  if (--utf8Left_ > 0) return;
  bool valid = validCodePoint();
  reset();
  if (std::uint8_t pc = valid ? cp437ByteOf(codePoint_) : 0) out.push_back(plain(pc));
}

bool KeyDecoder::validCodePoint() const {
  static constexpr std::uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  return codePoint_ >= kMinimum[utf8Length_] && codePoint_ <= 0x10ffff &&
         !(codePoint_ >= 0xd800 && codePoint_ <= 0xdfff);
}

void KeyDecoder::escape(std::uint8_t b, std::vector<KeyPress>& out) {
  if (describedKey(out)) return;
  switch (b) {
    case '[':
      state_ = State::Csi;
      return;
    case 'O':
      state_ = State::Ss3;
      return;
    case 'P':  // DCS
    case ']':  // OSC
    case '_':  // APC
    case '^':  // PM
    case 'X':  // SOS
      state_ = State::ControlString;
      introducer_ = b;
      stringLength_ = 0;
      stringEscape_ = false;
      return;
    default:
      break;
  }
  reset();
  if (std::uint8_t scan = altScan(b)) {
    out.push_back(keys::extended(scan));
    afterCr_ = (b == '\r');  // Esc CR LF is one Alt-Enter
    return;
  }
  // Esc Esc is two Escs. Any other key that came with the Esc is that key alone: a lone Esc
  // would end the editor for what was meant as Alt and the key.
  if (b == kEsc) out.push_back(plain(kEsc));
  byte(b, out);
}

// Everything up to the string terminator (Esc \, or BEL) is dropped; CAN and SUB cancel the
// string, and an Esc that starts anything else ends it and begins a new sequence.
void KeyDecoder::controlString(std::uint8_t b, std::vector<KeyPress>& out) {
  if (stringLength_ == 0 && !stringEscape_ && (b == '\r' || b == kEsc)) {
    // A terminal's string starts with a printable byte: this was Alt and a key, then Enter or
    // Esc typed at once.
    introducerKey(out);
    byte(b, out);
    return;
  }
  if (stringEscape_) {
    reset();
    if (b == '\\') return;
    state_ = State::Escape;
    sequence_ = plain(kEsc);
    byte(b, out);
    return;
  }
  if (b == kEsc) {
    stringEscape_ = true;
  } else if (b == kBel || b == kCan || b == kSub) {
    reset();
  } else if (stringLength_ < 0xffffffffu) {
    ++stringLength_;
  }
}

void KeyDecoder::ground(std::uint8_t b, std::vector<KeyPress>& out) {
  if (b == kEsc) {
    state_ = State::Escape;
    sequence_ = plain(kEsc);
  } else if (b == '\r' || b == '\n') {
    out.push_back(plain(keys::kEnter));
  } else if (b == 0x7f) {
    out.push_back(plain(keys::kBackspace));
  } else if (b == 0) {
    // Ctrl-@ or Ctrl-Space: a lone 0 is no PC key (0 starts an extended key).
  } else if (b < 0x80) {
    out.push_back(plain(b));
  } else if (b >= 0xc2 && b <= 0xf4) {
    state_ = State::Utf8;
    utf8Length_ = b >= 0xf0 ? 4 : (b >= 0xe0 ? 3 : 2);
    utf8Left_ = utf8Length_ - 1;
    codePoint_ = b & (0x7f >> utf8Length_);
  }
  // Any other byte 0x80-0xff (a stray continuation byte, a C1 code) is dropped.
}

void KeyDecoder::finishCsi(std::uint8_t final, std::vector<KeyPress>& out) {
  if (describedKey(out)) return;
  if (final == 'M' && params_.empty()) {
    // A mouse report in the old form: three raw bytes follow.
    reset();
    state_ = State::MouseBytes;
    mouseLeft_ = 3;
    return;
  }
  int n = firstParam(params_);
  int modifier = secondParam(params_);
  reset();
  if (n < 0) return;
  if (final == '~' && (n == kPasteStart || n == kPasteEnd)) {
    inPaste_ = n == kPasteStart;
    return;
  }
  std::uint8_t scan = 0;
  if (final == '~' || final == '^' || final == '@')
    scan = tildeScan(n);  // ^ @: rxvt Ctrl
  else if (final == 'Z')
    scan = kScanShiftTab;
  else if (final >= 'P' && final <= 'S' &&
           (n != 1 || (modifier >= 0 && (modifier < kMinModifier || modifier > kMaxModifier))))
    scan = 0;  // a cursor position report ("CSI row;column R"), not F1-F4
  else
    scan = cursorScan(final);
  if (scan != 0) out.push_back(keys::extended(scan));
}

void KeyDecoder::finishSs3(std::uint8_t final, std::vector<KeyPress>& out) {
  if (describedKey(out)) return;
  bool known = firstParam(params_) >= 0;
  reset();
  if (!known) return;
  if (std::uint8_t scan = cursorScan(final)) {
    out.push_back(keys::extended(scan));
    return;
  }
  // The keypad in application mode.
  if (final == 'M')
    out.push_back(plain(keys::kEnter));
  else if (final == 'X')
    out.push_back("=");
  else if (final >= 'j' && final <= 'y')
    out.push_back(plain("*+,-./0123456789"[final - 'j']));
}

}  // namespace glim
