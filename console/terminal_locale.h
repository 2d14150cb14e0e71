#pragma once

namespace glim {

// The terminal is expected to speak UTF-8: a locale of another character set is refused
// (std::runtime_error), and the C locale gives way to C.UTF-8 so that wide characters can be
// written. LC_CTYPE only: number formatting must stay "C".
void chooseTerminalLocale();

}  // namespace glim
