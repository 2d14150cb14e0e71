#pragma once

#include <cstddef>
#include <string_view>

namespace glim {

inline constexpr char kEscape = '\x1b';

// The length of the escape sequence that begins `text` (whose first byte is ESC), at least 1
// and at most text.size():
// - a control sequence: ESC [, parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F and one
//   final byte 0x40-0x7E. Without its final byte it ends before the first byte that cannot
//   belong to it, or at the end of the text;
// - a control string (ESC P, X, ], ^ or _): up to and with ST (ESC \) or BEL, else to the end;
// - ESC with one byte 0x40-0x5F, or ESC, intermediate bytes 0x20-0x2F and a final 0x30-0x7E;
// - else ESC alone (at the end of the text, or before a byte no sequence goes on with).
// Every ESC begins one, so text without its sequences holds no ESC.
std::size_t escapeSequenceLength(std::string_view text);

// A control sequence that selects colours and attributes only (SGR): ESC [, digits, ";" or ":",
// then "m".
bool isColourSequence(std::string_view sequence);

}  // namespace glim
