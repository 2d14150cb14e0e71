/*
 * Checks which charset names CharsetToUtf8 knows, and how a conversion reports the bytes it used,
 * so that a bad byte can be told from a character cut off at the end.
 */
#include "base/charset.h"

#include <gtest/gtest.h>

#include <string>

namespace glim {
namespace {

TEST(CharsetToUtf8, KnowsWhatIconvKnows) {
  EXPECT_TRUE(CharsetToUtf8::known("latin1"));
  EXPECT_TRUE(CharsetToUtf8::known("CP1252"));
  EXPECT_TRUE(CharsetToUtf8::known("koi8-r"));
  EXPECT_FALSE(CharsetToUtf8::known("klingon"));
  EXPECT_FALSE(CharsetToUtf8::known(""));
}

TEST(CharsetToUtf8, ConvertsAndStopsAtABadByte) {
  std::string out;
  CharsetToUtf8 latin1("latin1");
  EXPECT_EQ(latin1.convert("Caf\xe9", out).used, 4u);
  EXPECT_EQ(out, "Caf\xc3\xa9");
  out.clear();
  CharsetToUtf8 cp1252("cp1252");
  const CharsetToUtf8::Step step = cp1252.convert("\x80 \x93q\x94 \x81 after", out);
  EXPECT_TRUE(step.invalid);
  // The six bytes ahead of 0x81 are used, spaces included; CP1252 has no character at 0x81.
  EXPECT_EQ(step.used, 6u);
  EXPECT_EQ(out, "\xe2\x82\xac \xe2\x80\x9cq\xe2\x80\x9d ");
}

TEST(CharsetToUtf8, LeavesACharacterCutOffForTheNextPiece) {
  std::string out;
  CharsetToUtf8 utf16("UTF-16LE");
  // The length is given because a plain literal would end at its NUL. "A\0" is one whole unit, and
  // "B" waits for its second byte.
  const CharsetToUtf8::Step step = utf16.convert(std::string("A\0B", 3), out);
  EXPECT_FALSE(step.invalid);
  EXPECT_EQ(step.used, 2u);
  EXPECT_EQ(out, "A");
}

}  // namespace
}  // namespace glim
