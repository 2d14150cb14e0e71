#pragma once

#include "base/environment.h"

namespace glim {

// The terminal is expected to speak UTF-8: a locale of another character set is refused
// (std::runtime_error), and the C locale gives way to C.UTF-8 so that wide characters can be
// written. LC_CTYPE only: number formatting must stay "C". `env` names the locale asked for
// when setlocale cannot.
void chooseTerminalLocale(const Environment& env);

}  // namespace glim
