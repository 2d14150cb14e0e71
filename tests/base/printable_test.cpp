/*
 * Checks printable() on pairs of input and expected text, from plain paths to broken UTF-8.
 */
#include "base/printable.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace glim {
namespace {

TEST(Printable, KeepsValidUtf8AndShowsControlsAndStrayBytesAsQuestionMarks) {
  // The number of question marks matters: a valid two-byte control such as C2 9B gives one, but
  // each byte of a broken sequence gives its own, so ED A0 80 gives three. The NUL row passes its
  // length, 10, or the string would end at the NUL.
  const std::pair<std::string, std::string> cases[] = {
      {"plain /srv/bbs/GLIMBER.CFG", "plain /srv/bbs/GLIMBER.CFG"},
      {"caf\xC3\xA9 \xE2\x94\x9C \xF0\x9F\x8E\x89", "caf\xC3\xA9 \xE2\x94\x9C \xF0\x9F\x8E\x89"},
      {"tab\tnew\nline\rcr", "tab?new?line?cr"},
      {"esc\x1b[31m del\x7F", "esc?[31m del?"},
      {"c1 csi \xC2\x9B nel \xC2\x85 last \xC2\x9F", "c1 csi ? nel ? last ?"},
      {"nbsp \xC2\xA0 stays", "nbsp \xC2\xA0 stays"},
      {"lone \x9B and \xFF", "lone ? and ?"},
      {"cut \xE2\x94", "cut ??"},
      {"overlong \xC0\xAF surrogate \xED\xA0\x80", "overlong ?? surrogate ???"},
      {std::string("nul \0 byte", 10), "nul ? byte"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(printable(text), shown) << shown;
}

}  // namespace
}  // namespace glim
