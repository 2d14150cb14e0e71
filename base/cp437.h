#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace glim {

// The glyph of every code page 437 byte, the control range included (1 is a smiley face).
char32_t cp437ToUnicode(std::uint8_t byte);

// The glyph of one byte as UTF-8.
std::string cp437GlyphUtf8(std::uint8_t byte);

// A whole CP437 byte string as UTF-8, byte by byte glyph by glyph.
std::string cp437ToUtf8(std::string_view bytes);

}  // namespace glim
