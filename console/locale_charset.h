#pragma once

#include <string>
#include <string_view>

namespace glim {

// The locale name the environment asks for the character type: LC_ALL, else LC_CTYPE, else
// LANG, the first that is set and not empty ("" when none is).
std::string requestedLocale(const char* lcAll, const char* lcCtype, const char* lang);

// Whether the terminal back end can draw in the locale: `localeName` is the locale in effect
// (or, when it could not be loaded, the one asked for) and `codeset` what the C library reports
// for it. UTF-8 can; so can the plain C or POSIX locale, a UTF-8 locale that is not installed
// and a bare "UTF-8", all of which the back end replaces by C.UTF-8. Any other character set
// (ISO-8859-1, KOI8-R, ...) would turn the glyphs into garbage and C1 controls.
bool localeCharsetUsable(std::string_view localeName, std::string_view codeset);

}  // namespace glim
