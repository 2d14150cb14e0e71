/*
 * Picks a locale name from three environment values and judges a locale by its text alone, without
 * asking the C library anything. The reported codeset is tried first and the name after it, both
 * through one comparison that ignores case, hyphens and underscores.
 */
#include "locale_charset.h"

#include "base/ascii.h"

namespace glim {
namespace {

// "UTF-8", "utf8" and "UTF_8" alike.
bool namesUtf8(std::string_view charset) {
  std::string letters;
  for (char c : charset)
    if (c != '-' && c != '_') letters += upperCaseAscii(c);
  return letters == "UTF8";
}

}  // namespace

std::string requestedLocale(const char* lcAll, const char* lcCtype, const char* lang) {
  for (const char* name : {lcAll, lcCtype, lang})
    if (name != nullptr && *name != '\0') return name;
  return "";
}

bool localeCharsetUsable(std::string_view localeName, std::string_view codeset) {
  if (namesUtf8(codeset)) return true;
  if (localeName.empty() || localeName == "C" || localeName == "POSIX") return true;
  // language_TERRITORY.charset@modifier, or a bare charset ("UTF-8" as macOS and ssh pass on)
  std::string_view charset = localeName;
  std::size_t dot = charset.find('.');
  if (dot == std::string_view::npos) return namesUtf8(localeName);
  charset.remove_prefix(dot + 1);
  // "de_DE.UTF-8@euro" leaves "UTF-8"; without an '@', find returns npos and substr keeps the
  // rest.
  charset = charset.substr(0, charset.find('@'));
  if (localeName.substr(0, dot) == "C") return namesUtf8(charset) || charset.empty();
  return namesUtf8(charset);
}

}  // namespace glim
