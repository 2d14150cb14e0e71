#pragma once

#include <string_view>

namespace glim {

// The end-of-file mark of DOS texts.
inline constexpr char kCtrlZ = 0x1A;

// Upper case as DOS has it for names and keys: only the letters a-z change; every other byte,
// code page 437 letters included, stays as it is.
constexpr char upperCaseAscii(char ch) {
  return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

// Whether two names are one name to DOS: equal but for the case of the letters a-z.
constexpr bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upperCaseAscii(a[i]) != upperCaseAscii(b[i])) return false;
  }
  return true;
}

}  // namespace glim
