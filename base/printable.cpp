/*
 * Filters text for a terminal one decoded UTF-8 sequence at a time.
 */
#include "base/printable.h"

#include "base/utf8.h"

namespace glim {

std::string printable(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto [code, length] = decodeUtf8(text, i);
    if (length == 0 || code < 0x20 || (code >= 0x7F && code <= 0x9F)) {
      shown += '?';
      // A failed decode has length 0, so stepping 1 keeps the loop moving.
      i += length == 0 ? 1 : length;
    } else {
      shown.append(text.substr(i, length));
      i += length;
    }
  }
  return shown;
}

}  // namespace glim
