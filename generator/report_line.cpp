/*
 * Masks control characters in a report text in a single pass.
 */
#include "generator/report_line.h"

namespace glim {

std::string printableReport(std::string text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) {
      text[i] = '?';
    } else if (byte == 0xC2 && i + 1 < text.size() &&
               (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80) {
      // Two bytes become one, so the next `i` is just after the pair.
      text.replace(i, 2, "?");
    }
  }
  return text;
}

}  // namespace glim
