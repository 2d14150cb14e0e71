#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace glim {

// Text in a character set that the system's iconv knows (latin1, cp1252, koi8-r, ...), made
// into UTF-8, a piece at a time, in bounded memory.
class CharsetToUtf8 {
 public:
  // Whether iconv converts `name` to UTF-8.
  static bool known(const std::string& name);

  // `name` must be known.
  explicit CharsetToUtf8(const std::string& name);
  ~CharsetToUtf8();
  CharsetToUtf8(const CharsetToUtf8&) = delete;
  CharsetToUtf8& operator=(const CharsetToUtf8&) = delete;

  struct Step {
    std::size_t used = 0;  // bytes of the input converted
    bool invalid = false;  // the byte at `used` begins no character of the set
  };
  // Appends the UTF-8 form of `in` to `out`, up to an invalid byte. A character cut off by the
  // end of `in` is left unused, for the next piece.
  Step convert(std::string_view in, std::string& out);

 private:
  void* cd_;
};

}  // namespace glim
