#pragma once

#include <string>
#include <string_view>

namespace glim {

// A one-line report for a terminal: valid UTF-8 stays as it is; every control character (C0,
// DEL and the C1 range U+0080 to U+009F, which a terminal may obey as CSI or OSC) and every byte
// that is not part of a valid UTF-8 sequence shows as "?". So the line stays one line and sends
// the terminal nothing but text.
std::string printable(std::string_view text);

}  // namespace glim
