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

// Decides how a whole text is read, in this order:
// 1. every byte of 0x80 or above belongs to a valid UTF-8 sequence: UTF-8;
// 2. valid multi-byte sequences, each a letter or punctuation that a person types
//    (isTypedLatin), and invalid bytes besides: UTF-8 text with a stray byte (mixed), refused
//    with the place of the first invalid byte;
// 3. a byte 0xC0-0xFF between two ASCII letters and no run of two or more bytes 0xB0-0xDF
//    (box and shade art): Latin-1 text (latin1), refused until its encoding is named;
// 4. otherwise CP437 bytes as they stand.
// Lines end at CR LF, CR or LF, as the readers take them.
class EncodingGuess {
 public:
  // Every fact at once, from the raw bytes as they stream past.
  void feed(std::string_view bytes);
  // The same facts from a reader that decodes the text itself (convertLine): a valid
  // multi-byte sequence and its code point, an invalid byte at its place.
  void validSequence(char32_t code);
  void invalidByte(const TextPosition& at) { invalid(at); }
  // A line that such a reader does not convert (a separator line), looked at all the same.
  void noteLine(std::string_view line, int lineNumber);
  // The signs of step 3 in one raw line (without its line end); they matter only when steps 1
  // and 2 do not decide, so a reader looks for them only then.
  void noteLatin1Signs(std::string_view line, int lineNumber);
  // After the last byte (a sequence cut off by the end is invalid).
  void finish();
  // Step 2.
  bool mixed() const;
  // Step 3 (with the signs noted).
  bool latin1() const;
  // No byte of 0x80 or above at all.
  bool ascii() const { return !sawValid_ && !sawInvalid_; }
  // Utf8 for step 1 with any byte of 0x80 or above; Cp437 otherwise.
  TextEncoding encoding() const;
  // The first byte that is no part of valid UTF-8 (meaningful when there was one).
  const TextPosition& firstInvalid() const { return firstInvalidAt_; }
  // The first byte 0xC0-0xFF between two ASCII letters (meaningful for latin1()), its column
  // counted in bytes.
  const TextPosition& firstLatin1() const { return firstLatin1At_; }

 private:
  void invalid(const TextPosition& at);
  // The next byte; `before` is where the byte ahead of it stands.
  void signByte(unsigned char byte, const TextPosition& before);
  // The steps of feed().
  void passPlainAscii(const char* p);
  int wholeSequence(const char* p, const char* end);
  void oneByte(unsigned char byte);
  bool continueSequence(unsigned char byte);
  void endSequence();
  void lineEnd(unsigned char byte);
  void startSequence(unsigned char byte);

  TextPosition at_;
  bool sawValid_ = false;
  bool sawInvalid_ = false;
  bool allTyped_ = true;  // every valid multi-byte sequence a typed Latin character
  TextPosition firstInvalidAt_;
  // The sequence being read: its lead byte's position and what it still needs.
  char32_t code_ = 0;
  int needed_ = 0;
  int length_ = 0;
  TextPosition leadAt_;
  bool afterCr_ = false;
  // Step 3: the two bytes before the current one, and the signs seen.
  unsigned char before_ = 0;
  unsigned char last_ = 0;
  bool letterBetweenLetters_ = false;
  bool boxRun_ = false;
  TextPosition firstLatin1At_;
};

// Mends fortune overstrike as a printer shows it: a backspace steps back one column, and a
// character struck over "_" (or "_" over a character) or over itself shows once: "_" BS "c" is
// "c", "c" BS "c" is "c", "*__" BS BS "UN*" is "*UN*". A column is one character, read as
// `encoding` reads it. Returns how many strikes it mended, with the mended line in `out`; 0
// when there was none, when a strike would put two other characters in one column or a
// backspace has no column to step back into: the line then stays byte for byte, `out` untouched.
int mendOverstrike(std::string_view line, TextEncoding encoding, std::string& out);

// Converts one line (no line end) into CP437 bytes for the database, appending to `out` and to
// `refusals`:
// - UTF-8: every character with a printable CP437 form becomes that byte, the typographic
//   characters their stand-ins; other characters are refused, as is every invalid byte;
// - CP437: the bytes stay as they stand;
// - both: a TAB becomes spaces up to the next multiple of 8; other controls (C0 and DEL) stay;
//   NUL and Ctrl-Z are refused.
// `lineNumber` goes into the refusals. Read as UTF-8, every sequence decoded and every invalid
// byte also goes to `guess`, when there is one: one pass over a text both converts it and
// decides its encoding. Returns whether the line holds a backspace (see mendOverstrike), so that
// no other pass has to look for one.
bool convertLine(std::string_view line, TextEncoding encoding, int lineNumber, std::string& out,
                 std::vector<Refusal>& refusals, EncodingGuess* guess = nullptr);

}  // namespace glim
