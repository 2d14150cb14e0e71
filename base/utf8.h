#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace glim {

// One UTF-8 sequence read from a text: its code point and how many bytes it takes.
struct Utf8Sequence {
  char32_t code = 0;
  std::size_t length = 0;  // 0: the byte begins no valid sequence
};

// The sequence at `at`. Overlong forms, surrogates, values past U+10FFFF and sequences cut off by
// the end of `text` are not valid.
Utf8Sequence decodeUtf8(std::string_view text, std::size_t at);

// Appends the UTF-8 form of `c`.
void appendUtf8(std::string& out, char32_t c);

// Whether `c` is a letter or punctuation that a person types in a Latin script: Latin-1 from the
// no-break space on, Latin Extended (A, B and Additional), General Punctuation, the euro sign.
// CP437 art read as UTF-8 seldom decodes to these: it is what tells text from art.
constexpr bool isTypedLatin(char32_t c) {
  return (c >= 0xA0 && c <= 0x24F) || (c >= 0x1E00 && c <= 0x1EFF) ||
         (c >= 0x2000 && c <= 0x206F) || c == 0x20AC;
}

}  // namespace glim
