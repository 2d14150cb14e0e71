#include "key_decoder.h"

#include "cp437.h"
#include "keys.h"

namespace glim {
namespace {

constexpr std::uint8_t kEsc = 0x1b;
constexpr std::uint8_t kScanShiftTab = 15;
constexpr std::size_t kMaxParams = 16;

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

// The CP437 byte (128-255) that shows code point `cp`, or 0.
std::uint8_t cp437ByteOf(std::uint32_t cp) {
  for (int b = 128; b < 256; ++b)
    if (cp437ToUnicode(static_cast<std::uint8_t>(b)) == cp) return static_cast<std::uint8_t>(b);
  return 0;
}

}  // namespace

std::int64_t KeyDecoder::delayMs() const {
  return state_ == State::Escape ? kEscapeDelayMs : kSequenceDelayMs;
}

std::vector<std::string> KeyDecoder::feed(std::string_view bytes, std::int64_t msSincePrevious) {
  std::vector<std::string> out;
  if (bytes.empty()) return expire(msSincePrevious);
  out = expire(msSincePrevious);
  if (msSincePrevious > kEscapeDelayMs) afterCr_ = false;
  for (char c : bytes) byte(static_cast<std::uint8_t>(c), out);
  return out;
}

std::vector<std::string> KeyDecoder::expire(std::int64_t msSincePrevious) {
  std::vector<std::string> out;
  if (pending() && msSincePrevious >= delayMs()) {
    if (state_ == State::Escape) out.push_back(plain(kEsc));
    reset();
  }
  return out;
}

void KeyDecoder::byte(std::uint8_t b, std::vector<std::string>& out) {
  bool wasCr = afterCr_;
  afterCr_ = false;
  switch (state_) {
    case State::Ground:
      if (b == '\n' && wasCr) return;  // CR LF is one Enter
      ground(b, out);
      afterCr_ = (b == '\r');
      return;

    case State::Escape:
      if (b == '[') {
        state_ = State::Csi;
      } else if (b == 'O') {
        state_ = State::Ss3;
      } else {
        // A lone Esc followed at once by another key (Alt and a key): Esc, then that key.
        out.push_back(plain(kEsc));
        reset();
        byte(b, out);
      }
      return;

    case State::Csi:
      if (b == '[' && params_.empty()) {
        state_ = State::CsiLinux;
      } else if (b == '$' && !params_.empty()) {
        finishCsi('~', out);  // rxvt: Shift with an editing key
      } else if (b >= 0x20 && b <= 0x3f) {
        if (params_.size() < kMaxParams)
          params_ += static_cast<char>(b);
        else
          params_ = "?";  // too long: remember only that it is unknown
      } else if (b >= 0x40 && b <= 0x7e) {
        finishCsi(b, out);
      } else {
        reset();  // a broken sequence: drop it, the byte starts afresh
        byte(b, out);
      }
      return;

    case State::CsiLinux:
      reset();
      if (b >= 'A' && b <= 'E')
        out.push_back(keys::extended(keys::kScanF1 + (b - 'A')));
      else if (b < 0x20 || b > 0x7e)
        byte(b, out);
      return;

    case State::Ss3:
      if (b >= 0x30 && b <= 0x3f) {
        if (params_.size() < kMaxParams)
          params_ += static_cast<char>(b);
        else
          params_ = "?";
      } else if (b >= 0x40 && b <= 0x7e) {
        finishSs3(b, out);
      } else {
        reset();
        byte(b, out);
      }
      return;

    case State::Utf8:
      if (b >= 0x80 && b <= 0xbf) {
        codePoint_ = (codePoint_ << 6) | (b & 0x3f);
        if (--utf8Left_ > 0) return;
        static constexpr std::uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
        bool valid = codePoint_ >= kMinimum[utf8Length_] && codePoint_ <= 0x10ffff &&
                     !(codePoint_ >= 0xd800 && codePoint_ <= 0xdfff);
        reset();
        if (std::uint8_t pc = valid ? cp437ByteOf(codePoint_) : 0) out.push_back(plain(pc));
      } else {
        reset();  // a cut-off character is dropped
        byte(b, out);
      }
      return;
  }
}

void KeyDecoder::ground(std::uint8_t b, std::vector<std::string>& out) {
  if (b == kEsc) {
    state_ = State::Escape;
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

void KeyDecoder::finishCsi(std::uint8_t final, std::vector<std::string>& out) {
  int n = firstParam(params_);
  reset();
  if (n < 0) return;
  std::uint8_t scan = 0;
  if (final == '~' || final == '^' || final == '@')
    scan = tildeScan(n);  // ^ @: rxvt Ctrl
  else if (final == 'Z')
    scan = kScanShiftTab;
  else
    scan = cursorScan(final);
  if (scan != 0) out.push_back(keys::extended(scan));
}

void KeyDecoder::finishSs3(std::uint8_t final, std::vector<std::string>& out) {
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
