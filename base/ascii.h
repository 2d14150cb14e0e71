#pragma once

namespace glim {

// Upper case as DOS has it for names and keys: only the letters a-z change; every other byte,
// code page 437 letters included, stays as it is.
constexpr char upperCaseAscii(char ch) {
  return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

}  // namespace glim
