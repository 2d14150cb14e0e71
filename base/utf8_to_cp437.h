#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace glim {

// Text that comes in from Linux (UTF-8) or from a DOS machine (CP437 bytes), made into the
// CP437 lines of the message database.

enum class TextEncoding { Utf8, Cp437 };

// Where a character stands in its file: line and column count from 1, the column in characters.
struct TextPosition {
  int line = 1;
  int column = 1;
};

// Why a character cannot go into the database.
enum class RefusalKind {
  NoCp437Form,      // a character that CP437 lacks
  ControlPosition,  // a glyph that CP437 keeps at a control position (a smiley is byte 1)
  NulByte,
  CtrlZ,        // it would end the database's text there
  InvalidUtf8,  // a byte that is no part of a valid UTF-8 sequence
};

struct Refusal {
  TextPosition at;
  RefusalKind kind = RefusalKind::NoCp437Form;
  // The code point, or the byte for InvalidUtf8.
  char32_t code = 0;
};

// "3:14: "🎉" (U+1F389) has no CP437 form": the position and what is wrong, without the file
// name. The character itself is shown only when it is a visible one.
std::string describeRefusal(const Refusal& refusal);

// The CP437 byte of a Unicode character that has a printable CP437 form (ASCII 0x20-0x7E and
// 0x80-0xFF); -1 when it has none.
int cp437ByteOf(char32_t c);

// The typographic stand-in of a character that CP437 lacks ("--" for an em dash); empty when it
// has none.
std::string_view typographicStandIn(char32_t c);

// Decides how a whole file is read, byte by byte as it streams past:
// - valid UTF-8 with any byte of 0x80 or above: UTF-8;
// - no valid multi-byte UTF-8 sequence at all: CP437 bytes as they stand;
// - valid sequences and invalid bytes together: neither (mixed), with the first invalid byte.
// Lines end at CR LF, CR or LF, as the readers take them.
class EncodingGuess {
 public:
  void feed(std::string_view bytes);
  // The same facts from a reader that decodes the text itself (convertLine): a valid
  // multi-byte sequence, an invalid byte at its place.
  void validSequence() { sawValid_ = true; }
  void invalidByte(const TextPosition& at) { invalid(at); }
  // A line that such a reader does not convert (a separator line), looked at all the same.
  void noteLine(std::string_view line, int lineNumber);
  // After the last byte (a sequence cut off by the end is invalid).
  void finish();
  bool mixed() const;
  // No byte of 0x80 or above at all.
  bool ascii() const { return !sawValid_ && !sawInvalid_; }
  TextEncoding encoding() const;
  // The first byte that is no part of valid UTF-8 (meaningful when there was one).
  const TextPosition& firstInvalid() const { return firstInvalidAt_; }

 private:
  void invalid(const TextPosition& at);
  // The steps of feed: eight ASCII bytes at once, a whole sequence at once, or one byte.
  void passPlainAscii();
  std::size_t wholeSequence(const char* p, const char* end);
  void oneByte(unsigned char byte);
  // Within a sequence: false when `byte` is no continuation byte.
  bool continueSequence(unsigned char byte);
  void endSequence();
  void startSequence(unsigned char byte);
  void lineEnd(unsigned char byte);

  TextPosition at_;
  bool sawValid_ = false;
  bool sawInvalid_ = false;
  TextPosition firstInvalidAt_;
  // The sequence being read: its lead byte's position and what it still needs.
  char32_t code_ = 0;
  int needed_ = 0;
  int length_ = 0;
  TextPosition leadAt_;
  bool afterCr_ = false;
};

// Converts one line (no line end) into CP437 bytes for the database, appending to `out` and to
// `refusals`:
// - UTF-8: every character with a printable CP437 form becomes that byte, the typographic
//   characters their stand-ins; other characters are refused, as is every invalid byte;
// - CP437: the bytes stay as they stand;
// - both: a TAB becomes spaces up to the next multiple of 8; other controls (C0 and DEL) stay;
//   NUL and Ctrl-Z are refused.
// `lineNumber` goes into the refusals. Read as UTF-8, every sequence decoded and every invalid
// byte also goes to `guess`, when there is one: one pass over a text both converts it and
// decides its encoding.
void convertLine(std::string_view line, TextEncoding encoding, int lineNumber, std::string& out,
                 std::vector<Refusal>& refusals, EncodingGuess* guess = nullptr);

}  // namespace glim
