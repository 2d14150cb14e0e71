#include "bulletin/escape_sequence.h"

namespace glim {
namespace {

bool within(char c, unsigned char low, unsigned char high) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= low && byte <= high;
}

// CSI: parameter bytes, intermediate bytes, a final byte.
std::size_t csiLength(std::string_view text) {
  const std::size_t n = text.size();
  std::size_t i = 2;
  while (i < n && within(text[i], 0x30, 0x3F)) ++i;
  while (i < n && within(text[i], 0x20, 0x2F)) ++i;
  if (i < n && within(text[i], 0x40, 0x7E)) ++i;
  return i;
}

bool startsControlString(char kind) {
  return kind == 'P' || kind == 'X' || kind == ']' || kind == '^' || kind == '_';
}

// DCS, SOS, OSC, PM, APC: up to BEL or ST (Esc \), or the end of the text.
std::size_t controlStringLength(std::string_view text) {
  const std::size_t n = text.size();
  for (std::size_t i = 2; i < n; ++i) {
    if (text[i] == '\a') return i + 1;
    if (text[i] == kEscape && i + 1 < n && text[i + 1] == '\\') return i + 2;
  }
  return n;
}

// Esc, intermediate bytes and a final byte; a lone Esc when no final byte follows.
std::size_t intermediateSequenceLength(std::string_view text) {
  const std::size_t n = text.size();
  std::size_t i = 1;
  while (i < n && within(text[i], 0x20, 0x2F)) ++i;
  if (i < n && within(text[i], 0x30, 0x7E)) return i + 1;
  return 1;
}

}  // namespace

std::size_t escapeSequenceLength(std::string_view text) {
  const std::size_t n = text.size();
  if (n < 2) return n == 0 ? 0 : 1;
  const char kind = text[1];
  if (kind == '[') return csiLength(text);
  if (startsControlString(kind)) return controlStringLength(text);
  if (within(kind, 0x40, 0x5F)) return 2;
  return intermediateSequenceLength(text);
}

bool isColourSequence(std::string_view sequence) {
  if (sequence.size() < 3 || sequence[0] != kEscape || sequence[1] != '[' ||
      sequence.back() != 'm') {
    return false;
  }
  // For the shortest form, ESC "[m", there is nothing between to check and the result is true.
  for (char c : sequence.substr(2, sequence.size() - 3)) {
    if (!within(c, '0', '9') && c != ';' && c != ':') return false;
  }
  return true;
}

}  // namespace glim
