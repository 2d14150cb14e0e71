#pragma once

#include <string>
#include <utility>

namespace glim {

// A key as it came: typed, or inside a bracketed paste. Pasted text is no answer to a question:
// one-key waits never take it, and line input takes only its printable characters.
struct KeyPress {
  KeyPress() = default;
  KeyPress(std::string bytes, bool fromPaste = false)  // NOLINT: a typed key converts freely
      : key(std::move(bytes)), pasted(fromPaste) {}
  KeyPress(const char* bytes) : key(bytes) {}  // NOLINT

  std::string key;  // one byte, or 0 and a PC scan code (keys.h)
  bool pasted = false;

  friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

}  // namespace glim
