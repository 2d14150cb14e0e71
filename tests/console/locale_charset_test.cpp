/*
 * Checks the two steps that decide whether a terminal's character set will do: picking the locale
 * name out of three settings, and judging that name together with the codeset the C library
 * reports. The second check runs once per table row as a named parameterised test.
 */
#include "console/locale_charset.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace glim {
namespace {

struct CharsetCase {
  std::string name;  // the test's name
  std::string locale;
  std::string codeset;
  bool usable;
};

// GoogleTest finds this through the argument's namespace and prints the name instead of the
// object's bytes.
void PrintTo(const CharsetCase& c, std::ostream* out) { *out << c.name; }

// The codeset is what nl_langinfo(CODESET) says after setlocale: a locale that is not
// installed leaves the C locale, ANSI_X3.4-1968.
const std::vector<CharsetCase> kCases = {
    {"Utf8Locale", "en_US.UTF-8", "UTF-8", true},
    {"CUtf8", "C.UTF-8", "UTF-8", true},
    {"PlainC", "C", "ANSI_X3.4-1968", true},
    {"Posix", "POSIX", "ANSI_X3.4-1968", true},
    {"NoLocaleSet", "", "ANSI_X3.4-1968", true},
    {"Utf8LocaleNotInstalled", "de_DE.utf8", "ANSI_X3.4-1968", true},
    {"Utf8WithModifierNotInstalled", "sr_RS.UTF-8@latin", "ANSI_X3.4-1968", true},
    {"BareUtf8", "UTF-8", "ANSI_X3.4-1968", true},
    {"BareUtf8LowerCaseNoDash", "utf8", "ANSI_X3.4-1968", true},
    {"BareLatin1", "ISO-8859-1", "ANSI_X3.4-1968", false},
    {"Latin1Installed", "de_DE.ISO-8859-1", "ISO-8859-1", false},
    {"Latin1NotInstalled", "en_US.ISO-8859-1", "ANSI_X3.4-1968", false},
    {"Latin1ByAliasNotInstalled", "fr_FR.latin1", "ANSI_X3.4-1968", false},
    {"Latin9ByModifier", "de_DE@euro", "ISO-8859-15", false},
    {"LanguageOnlyIsLatin1", "en_US", "ISO-8859-1", false},
    {"LanguageOnlyNotInstalled", "pt_BR", "ANSI_X3.4-1968", false},
    {"Koi8", "ru_RU.KOI8-R", "KOI8-R", false},
    {"CWithLatin1", "C.ISO-8859-1", "ANSI_X3.4-1968", false},
};

class LocaleCharset : public ::testing::TestWithParam<CharsetCase> {};

TEST_P(LocaleCharset, DecidesWhetherTheTerminalCanBeDrawnOn) {
  const CharsetCase& c = GetParam();
  // The codeset alone cannot decide: ANSI_X3.4-1968 is usable with de_DE.utf8, whose locale is
  // merely not installed, and with C, but not with en_US.ISO-8859-1, which asks for Latin-1.
  EXPECT_EQ(localeCharsetUsable(c.locale, c.codeset), c.usable) << c.locale << " " << c.codeset;
}

INSTANTIATE_TEST_SUITE_P(All, LocaleCharset, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CharsetCase>& info) {
                           // Becomes part of the test's name, so it must be unique and may hold no
                           // dashes or dots, which rules out the locale strings.
                           return info.param.name;
                         });

TEST(RequestedLocale, LcAllThenLcCtypeThenLang) {
  EXPECT_EQ(requestedLocale("C", "de_DE", "fr_FR"), "C");
  // An empty value counts as unset, so the next one is asked; only when all three give nothing is
  // the result empty.
  EXPECT_EQ(requestedLocale("", "de_DE", "fr_FR"), "de_DE");
  EXPECT_EQ(requestedLocale(nullptr, nullptr, "fr_FR"), "fr_FR");
  EXPECT_EQ(requestedLocale(nullptr, "", ""), "");
}

}  // namespace
}  // namespace glim
