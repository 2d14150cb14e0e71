#include "base/utf8_to_cp437.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <tuple>
#include <utility>

#include "base/ascii.h"
#include "base/cp437.h"
#include "base/utf8.h"

namespace glim {
namespace {

constexpr char kTab = '\t';
constexpr int kTabStop = 8;

// The printable CP437 glyphs all lie below U+2600: a direct table from code point to byte.
constexpr char32_t kTableEnd = 0x2600;

using GlyphBytes = std::array<std::int16_t, kTableEnd>;

const GlyphBytes& byteOfGlyph() {
  static const std::array<std::int16_t, kTableEnd> table = [] {
    std::array<std::int16_t, kTableEnd> bytes{};
    bytes.fill(-1);
    for (int b = 0x20; b <= 0xFF; ++b) {
      if (b == 0x7F) continue;  // DEL: its glyph stands at a control position
      const char32_t glyph = cp437ToUnicode(static_cast<std::uint8_t>(b));
      if (glyph < kTableEnd) bytes[glyph] = static_cast<std::int16_t>(b);
    }
    return bytes;
  }();
  return table;
}

// Eight bytes at once: none below 0x20 (a control, CR, LF) nor above 0x7F (a byte of a
// multi-byte sequence).
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
inline bool plainAscii(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  const std::uint64_t below = (word - kOnes * 0x20) & ~word & kHighs;
  return ((word & kHighs) | below) == 0;
}

// How many of the eight bytes at `p`, from the first, go over as they stand: not below 0x20
// and, read as UTF-8, not above 0x7F. The borrow of the subtraction only marks bytes above a
// byte that is below 0x20, so the lowest mark is exact.
inline std::size_t plainBytes(const char* p, bool utf8) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  const std::uint64_t below = (word - kOnes * 0x20) & ~word & kHighs;
  const std::uint64_t stops = utf8 ? (word & kHighs) | below : below;
  if (stops == 0) return 8;
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(std::countr_zero(stops)) / 8;
  } else {
    return static_cast<std::size_t>(std::countl_zero(stops)) / 8;
  }
}

bool atControlPosition(char32_t c) {
  for (int b = 1; b < 0x20; ++b) {
    if (cp437ToUnicode(static_cast<std::uint8_t>(b)) == c) return true;
  }
  return c == cp437ToUnicode(0x7F);
}

// Shown in a report as itself: not a control, not an invisible format or bidi character.
bool visible(char32_t c) {
  if (c < 0xA0 || c == 0xAD) return false;
  if (c >= 0x2000 && c <= 0x206F && c != 0x2026 && !(c >= 0x2010 && c <= 0x2027)) return false;
  if (c >= 0xD800 && c <= 0xF8FF) return false;  // surrogates, private use
  if (c == 0xFEFF || (c >= 0xFFF0 && c <= 0xFFFF)) return false;
  if (c >= 0xE0000) return false;  // tags, private use planes
  return true;
}

std::string utf8Of(char32_t c) {
  std::string out;
  appendUtf8(out, c);
  return out;
}

std::string codePoint(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

// One UTF-8 sequence from `text` at `i`: its code point and length, 0 when it is not valid.
inline std::pair<char32_t, int> decode(std::string_view text, std::size_t i) {
  const Utf8Sequence sequence = decodeUtf8(text, i);
  return {sequence.code, static_cast<int>(sequence.length)};
}

}  // namespace

int cp437ByteOf(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return static_cast<int>(c);
  return c < kTableEnd ? byteOfGlyph()[c] : -1;
}

std::string_view typographicStandIn(char32_t c) {
  switch (c) {
    case 0x2018:  // ‘
    case 0x2019:  // ’
      return "'";
    case 0x201C:  // “
    case 0x201D:  // ”
      return "\"";
    case 0x2013:  // –
      return "-";
    case 0x2014:  // —
      return "--";
    case 0x2026:  // …
      return "...";
    default:
      return {};
  }
}

std::string describeRefusal(const Refusal& refusal) {
  std::string text =
      std::to_string(refusal.at.line) + ":" + std::to_string(refusal.at.column) + ": ";
  const char32_t c = refusal.code;
  const std::string shown =
      (visible(c)
           ? std::string("\"").append(utf8Of(c)).append("\" (").append(codePoint(c)).append(")")
           : codePoint(c));
  switch (refusal.kind) {
    case RefusalKind::NoCp437Form:
      return text + shown + " has no CP437 form";
    case RefusalKind::ControlPosition:
      return text + shown +
             " stands at a control position in CP437: callers would get a control code";
    case RefusalKind::NulByte:
      return text + "a NUL byte cannot be stored";
    case RefusalKind::CtrlZ:
      return text + "a Ctrl-Z would end the database there";
    case RefusalKind::InvalidUtf8: {
      char byte[8];
      std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned>(c));
      return text + "byte " + byte + " is not UTF-8";
    }
  }
  return text;
}

// ---------------------------------------------------------------------------------------------
// The guess

void EncodingGuess::invalid(const TextPosition& at) {
  if (!sawInvalid_) firstInvalidAt_ = at;
  sawInvalid_ = true;
}

void EncodingGuess::validSequence(char32_t code) {
  sawValid_ = true;
  allTyped_ = allTyped_ && isTypedLatin(code);
}

namespace {

bool asciiLetter(unsigned char b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }
bool boxByte(unsigned char b) { return b >= 0xB0 && b <= 0xDF; }

}  // namespace

void EncodingGuess::signByte(unsigned char byte, const TextPosition& before) {
  if (last_ >= 0xC0 && asciiLetter(before_) && asciiLetter(byte) && !letterBetweenLetters_) {
    letterBetweenLetters_ = true;
    firstLatin1At_ = before;
  }
  if (boxByte(last_) && boxByte(byte)) boxRun_ = true;
  before_ = last_;
  last_ = byte;
}

void EncodingGuess::noteLatin1Signs(std::string_view line, int lineNumber) {
  before_ = last_ = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    signByte(static_cast<unsigned char>(line[i]), {lineNumber, static_cast<int>(i)});
  }
  before_ = last_ = 0;
}

// Eight ASCII bytes at once: only the first of them can end a sign of step 3.
inline void EncodingGuess::passPlainAscii(const char* p) {
  signByte(static_cast<unsigned char>(p[0]), {at_.line, at_.column - 1});
  before_ = static_cast<unsigned char>(p[6]);
  last_ = static_cast<unsigned char>(p[7]);
  at_.column += 8;
  afterCr_ = false;
}

// A whole sequence within the bytes, checked at once: its length, or 0 when there is none.
inline int EncodingGuess::wholeSequence(const char* p, const char* end) {
  if (static_cast<unsigned char>(*p) < 0x80) return 0;
  const auto [c, length] = decode(std::string_view(p, static_cast<std::size_t>(end - p)), 0);
  if (length == 0) return 0;
  validSequence(c);
  for (int k = 0; k < length; ++k) signByte(static_cast<unsigned char>(p[k]), at_);
  ++at_.column;
  afterCr_ = false;
  return length;
}

inline void EncodingGuess::endSequence() {
  const char32_t least = length_ == 2 ? 0x80 : length_ == 3 ? 0x800 : 0x10000;
  if (code_ < least || code_ > 0x10FFFF || (code_ >= 0xD800 && code_ <= 0xDFFF)) {
    invalid(leadAt_);
  } else {
    validSequence(code_);
  }
}

// The next byte of a sequence begun in earlier bytes; false when it is none (the sequence was
// cut short, and its lead byte is the invalid one), so that the byte is read on its own.
inline bool EncodingGuess::continueSequence(unsigned char byte) {
  if ((byte & 0xC0) != 0x80) {
    invalid(leadAt_);
    needed_ = 0;
    return false;
  }
  code_ = (code_ << 6) | (byte & 0x3F);
  ++length_;
  if (--needed_ == 0) endSequence();
  return true;
}

// CR LF, a lone CR and a lone LF each end one line.
inline void EncodingGuess::lineEnd(unsigned char byte) {
  if (!(byte == '\n' && afterCr_)) {
    ++at_.line;
    at_.column = 1;
  }
  afterCr_ = byte == '\r';
}

inline void EncodingGuess::startSequence(unsigned char byte) {
  leadAt_ = at_;
  length_ = 1;
  if (byte >= 0xC2 && byte <= 0xDF) {
    code_ = byte & 0x1F, needed_ = 1;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    code_ = byte & 0x0F, needed_ = 2;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    code_ = byte & 0x07, needed_ = 3;
  } else {
    invalid(at_);
  }
}

inline void EncodingGuess::oneByte(unsigned char byte) {
  signByte(byte, {at_.line, at_.column - 1});
  if (needed_ > 0 && continueSequence(byte)) return;
  if (byte == '\n' || byte == '\r') {
    lineEnd(byte);
    return;
  }
  afterCr_ = false;
  if (byte >= 0x80) startSequence(byte);
  ++at_.column;
}

void EncodingGuess::feed(std::string_view bytes) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p < end) {
    if (needed_ == 0 && end - p >= 8 && plainAscii(p)) {
      passPlainAscii(p);
      p += 8;
    } else if (const int length = needed_ == 0 ? wholeSequence(p, end) : 0; length > 0) {
      p += length;
    } else {
      oneByte(static_cast<unsigned char>(*p++));
    }
  }
}

void EncodingGuess::noteLine(std::string_view line, int lineNumber) {
  int column = 1;
  for (std::size_t i = 0; i < line.size(); ++column) {
    if (static_cast<unsigned char>(line[i]) < 0x80) {
      ++i;
      continue;
    }
    const auto [c, length] = decode(line, i);
    if (length == 0) {
      invalid({lineNumber, column});
      ++i;
    } else {
      validSequence(c);
      i += static_cast<std::size_t>(length);
    }
  }
}

void EncodingGuess::finish() {
  if (needed_ > 0) invalid(leadAt_);
  needed_ = 0;
}

bool EncodingGuess::mixed() const { return sawValid_ && sawInvalid_ && allTyped_; }

bool EncodingGuess::latin1() const {
  return sawInvalid_ && !mixed() && letterBetweenLetters_ && !boxRun_;
}

TextEncoding EncodingGuess::encoding() const {
  return sawValid_ && !sawInvalid_ ? TextEncoding::Utf8 : TextEncoding::Cp437;
}

// ---------------------------------------------------------------------------------------------
// Overstrike

int mendOverstrike(std::string_view line, TextEncoding encoding, std::string& out) {
  constexpr char kBackspace = '\b';
  if (line.find(kBackspace) == std::string_view::npos) return 0;
  std::vector<std::string_view> cells;
  std::size_t column = 0;
  int mended = 0;
  for (std::size_t i = 0; i < line.size();) {
    std::size_t length = 1;
    if (encoding == TextEncoding::Utf8 && static_cast<unsigned char>(line[i]) >= 0x80) {
      length = std::max<std::size_t>(decodeUtf8(line, i).length, 1);
    }
    const std::string_view c = line.substr(i, length);
    i += length;
    if (c[0] == kBackspace) {
      if (column == 0) return 0;
      --column;
      continue;
    }
    if (column == cells.size()) {
      cells.push_back(c);
    } else if (cells[column] == c || c == "_") {
      ++mended;
    } else if (cells[column] == "_") {
      cells[column] = c;
      ++mended;
    } else {
      return 0;
    }
    ++column;
  }
  if (mended == 0) return 0;
  out.clear();
  for (const std::string_view cell : cells) out += cell;
  return mended;
}

// ---------------------------------------------------------------------------------------------
// One line

namespace {

// The CP437 bytes of one line as convertLine writes them, appended to `out`. The CP437 form is
// never longer than the UTF-8 or CP437 bytes it comes from (an ellipsis is three bytes either
// way), except where a TAB widens it: room is made there.
class LineOutput {
 public:
  LineOutput(std::string& out, std::size_t inputSize) : out_(out), start_(out.size()) {
    out_.resize(start_ + inputSize);
    w_ = out_.data() + start_;
  }

  // Copies the eight bytes at `in` and keeps those that go over as they stand; there is room
  // for all eight, as the output never runs ahead of the input but for the room made for TABs.
  std::size_t plainRun(const char* in, bool utf8) {
    const std::size_t plain = plainBytes(in, utf8);
    std::memcpy(w_, in, 8);
    w_ += plain;
    return plain;
  }
  void put(char c) { *w_++ = c; }
  void put(std::string_view text) {
    std::memcpy(w_, text.data(), text.size());
    w_ += text.size();
  }
  // Spaces up to the next multiple of 8 of the line's width so far.
  void tab() {
    const std::size_t width = static_cast<std::size_t>(w_ - (out_.data() + start_));
    const std::size_t spaces = kTabStop - width % kTabStop;
    const std::size_t offset = static_cast<std::size_t>(w_ - out_.data());
    out_.resize(out_.size() + spaces);
    w_ = out_.data() + offset;
    std::memset(w_, ' ', spaces);
    w_ += spaces;
  }
  void finish() { out_.resize(static_cast<std::size_t>(w_ - out_.data())); }

 private:
  std::string& out_;
  std::size_t start_;
  char* w_;
};

// A control byte (below 0x20): TAB widens, NUL and Ctrl-Z are refused, the rest stays.
inline void controlByte(unsigned char byte, const TextPosition& at, LineOutput& output,
                        std::vector<Refusal>& refusals, bool& backspace) {
  if (byte == kTab) {
    output.tab();
  } else if (byte == 0) {
    refusals.push_back({at, RefusalKind::NulByte, 0});
  } else if (byte == kCtrlZ) {
    refusals.push_back({at, RefusalKind::CtrlZ, kCtrlZ});
  } else {
    backspace = backspace || byte == '\b';
    output.put(static_cast<char>(byte));
  }
}

// The UTF-8 sequence at `i`: the two- and three-byte forms of the glyphs and stand-ins at once,
// the rest through the full decoder. Its length is 0 when it is not valid.
inline std::pair<char32_t, int> decodeSequence(std::string_view line, std::size_t i) {
  const std::size_t n = line.size();
  const auto next = [&](std::size_t k) { return static_cast<unsigned char>(line[i + k]); };
  const unsigned char byte = next(0);
  if (byte >= 0xC2 && byte <= 0xDF && i + 1 < n && (next(1) & 0xC0) == 0x80) {
    return {(static_cast<char32_t>(byte & 0x1F) << 6) | (next(1) & 0x3F), 2};
  }
  if (byte >= 0xE1 && byte <= 0xEC && i + 2 < n && (next(1) & 0xC0) == 0x80 &&
      (next(2) & 0xC0) == 0x80) {
    return {(static_cast<char32_t>(byte & 0x0F) << 12) |
                (static_cast<char32_t>(next(1) & 0x3F) << 6) | (next(2) & 0x3F),
            3};
  }
  return decode(line, i);
}

// A decoded character: its CP437 byte, its stand-in, or a refusal.
inline void putCharacter(char32_t c, const TextPosition& at, const GlyphBytes& glyphBytes,
                         LineOutput& output, std::vector<Refusal>& refusals) {
  if (const int b = c < kTableEnd ? glyphBytes[c] : -1; b >= 0) {
    output.put(static_cast<char>(b));
  } else if (const std::string_view standIn = typographicStandIn(c); !standIn.empty()) {
    output.put(standIn);
  } else if (c < 0xA0) {
    // A C1 control: no CP437 form, and never shown raw.
    refusals.push_back({at, RefusalKind::NoCp437Form, c});
  } else {
    refusals.push_back(
        {at, atControlPosition(c) ? RefusalKind::ControlPosition : RefusalKind::NoCp437Form, c});
  }
}

}  // namespace

bool convertLine(std::string_view line, TextEncoding encoding, int lineNumber, std::string& out,
                 std::vector<Refusal>& refusals, EncodingGuess* guess) {
  bool backspace = false;
  LineOutput output(out, line.size());
  const GlyphBytes& glyphBytes = byteOfGlyph();
  const bool utf8 = encoding == TextEncoding::Utf8;
  int column = 1;
  std::size_t i = 0;
  const std::size_t n = line.size();
  while (i < n) {
    // Printable ASCII (and, read as CP437, the bytes above it) goes over as it stands, eight
    // bytes at a time.
    if (n - i >= 8) {
      const std::size_t plain = output.plainRun(line.data() + i, utf8);
      i += plain;
      column += static_cast<int>(plain);
      if (plain == 8) continue;
    }
    const auto byte = static_cast<unsigned char>(line[i]);
    if (byte >= 0x20 && (byte < 0x80 || !utf8)) {
      output.put(static_cast<char>(byte));
      ++i;
      ++column;
      continue;
    }
    const TextPosition at{lineNumber, column++};
    if (byte < 0x20) {
      controlByte(byte, at, output, refusals, backspace);
      ++i;
      continue;
    }
    const auto [c, length] = decodeSequence(line, i);
    if (length == 0) {
      refusals.push_back({at, RefusalKind::InvalidUtf8, byte});
      if (guess) guess->invalidByte(at);
      ++i;
      continue;
    }
    if (guess) guess->validSequence(c);
    i += static_cast<std::size_t>(length);
    putCharacter(c, at, glyphBytes, output, refusals);
  }
  output.finish();
  return backspace;
}

}  // namespace glim
