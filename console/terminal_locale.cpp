/*
 * Sets LC_CTYPE from the process environment, refuses an unusable character set, and tries two
 * UTF-8 locales when the accepted one is not UTF-8.
 */
#include "terminal_locale.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <stdexcept>
#include <string>

#include "locale_charset.h"

namespace glim {

namespace {

const char* orNull(const std::optional<std::string>& value) {
  return value ? value->c_str() : nullptr;
}

}  // namespace

void chooseTerminalLocale(const Environment& env) {
  const char* loaded = std::setlocale(LC_CTYPE, "");
  // A failed setlocale changes nothing, so the name comes from env while nl_langinfo still
  // describes the locale already in force.
  std::string name =
      loaded != nullptr ? std::string(loaded)
                        : requestedLocale(orNull(env.lcAll), orNull(env.lcCtype), orNull(env.lang));
  if (!localeCharsetUsable(name, nl_langinfo(CODESET)))
    throw std::runtime_error(
        "needs a UTF-8 terminal; run it with LC_ALL=C.UTF-8 in a UTF-8 terminal");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "en_US.UTF-8");
}

}  // namespace glim
