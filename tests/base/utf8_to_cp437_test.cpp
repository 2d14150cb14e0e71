/*
 * Checks the conversion of one text line to CP437 bytes and the guess of a whole file's encoding.
 * The line tests go through convert(), which gathers the bytes and the refusals of one convertLine
 * call, so that both can be compared: a refused character leaves no byte but still takes a column.
 * EncodingGuess is fed in pieces, then finished, and only then asked for its verdict.
 */
#include "base/utf8_to_cp437.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/cp437.h"

namespace glim {
namespace {

struct Converted {
  std::string bytes;
  std::vector<Refusal> refusals;
};

Converted convert(std::string_view line, TextEncoding encoding = TextEncoding::Utf8) {
  Converted c;
  // Each line is passed as number 7, which is why the expected reports below start with "7:".
  convertLine(line, encoding, 7, c.bytes, c.refusals);
  return c;
}

TEST(Utf8ToCp437, EveryPrintableCp437ByteComesBackFromItsGlyph) {
  for (int b = 0x20; b <= 0xFF; ++b) {
    // 0x7F cannot make the round trip: its glyph, U+2302, is refused as standing at a control
    // position, as the refusal table below expects.
    if (b == 0x7F) continue;
    const std::string glyph = cp437GlyphUtf8(static_cast<std::uint8_t>(b));
    const Converted c = convert(glyph);
    EXPECT_TRUE(c.refusals.empty()) << "byte " << b;
    EXPECT_EQ(c.bytes, std::string(1, static_cast<char>(b))) << "byte " << b;
  }
}

TEST(Utf8ToCp437, LettersBoxesAndSignsTakeTheirBytes) {
  // The literals are split where a hex escape meets a letter that is also a hex digit: "\x81ber"
  // would be read with the b as part of the escape.
  EXPECT_EQ(convert("Café über niño").bytes,
            "Caf\x82 \x81"
            "ber ni\xa4o");
  EXPECT_EQ(convert("╔═╗█▓½£¥").bytes, "\xc9\xcd\xbb\xdb\xb2\xab\x9c\x9d");
  // The no-break space keeps its CP437 form, so that an export comes back as it was.
  EXPECT_EQ(convert("a\u00a0b").bytes,
            "a\xff"
            "b");
}

TEST(Utf8ToCp437, TypographicCharactersBecomeAscii) {
  const Converted c = convert("‘one’ “two” 1–2 — wait…");
  EXPECT_TRUE(c.refusals.empty());
  EXPECT_EQ(c.bytes, "'one' \"two\" 1-2 -- wait...");
}

// The fill depends on the column reached: after "ab" six spaces lead to column 8, after seven
// characters one is enough, and after eight the tab takes a full eight.
TEST(Utf8ToCp437, TabsBecomeSpacesToTheNextStopOfEight) {
  EXPECT_EQ(convert("\tx").bytes, "        x");
  EXPECT_EQ(convert("ab\tc").bytes, "ab      c");
  EXPECT_EQ(convert("1234567\t8").bytes, "1234567 8");
  EXPECT_EQ(convert("12345678\t9").bytes, "12345678        9");
  // A converted character is one column.
  EXPECT_EQ(convert("é\tx").bytes, "\x82       x");
  EXPECT_EQ(convert("ab\tc", TextEncoding::Cp437).bytes, "ab      c");
}

// Plain bytes go over eight at a time: a character that is not plain, at any place of a run,
// is still converted, counted one column and followed by the rest of the line.
TEST(Utf8ToCp437, ACharacterAnywhereInARunOfPlainBytesIsConverted) {
  // Lengths 0 to 16 put the odd character at each place of two groups of eight and at the start of
  // a third.
  for (std::size_t ahead = 0; ahead < 17; ++ahead) {
    const std::string before(ahead, 'a');
    // Before the tab stand ahead + 1 + 10 columns. With ahead 0 that is 11, so 5 spaces lead to
    // 16; with ahead 5 it is 16, already a stop, so 8 follow.
    EXPECT_EQ(convert(before + "\xc3\xa9" + "bcdefghijk\tz").bytes,
              before + "\x82" + "bcdefghijk" + std::string(8 - (ahead + 11) % 8, ' ') + "z")
        << ahead;
    EXPECT_EQ(convert(before + "\x82\x01" + "bcdefghijk", TextEncoding::Cp437).bytes,
              before + "\x82\x01" + "bcdefghijk")
        << ahead;
    // The NUL is built with an explicit length, since a plain literal would end at it. It adds
    // nothing to the bytes, yet the stray 0x80 after it is reported at ahead + 12: the NUL and the
    // ten letters are all counted.
    const Converted c = convert(before + std::string("\0", 1) + "bcdefghijk\x80");
    EXPECT_EQ(c.bytes, before + "bcdefghijk") << ahead;
    ASSERT_EQ(c.refusals.size(), 2u) << ahead;
    EXPECT_EQ(c.refusals[0].at.column, static_cast<int>(ahead) + 1);
    EXPECT_EQ(c.refusals[1].at.column, static_cast<int>(ahead) + 12);
  }
}

TEST(Utf8ToCp437, ControlBytesStayAndNulAndCtrlZAreRefused) {
  EXPECT_EQ(convert("\x1b[1;31mred\x1b[0m \x01"
                    "A \x7f")
                .bytes,
            "\x1b[1;31mred\x1b[0m \x01"
            "A \x7f");
  const Converted c = convert(std::string("a\0b\x1a", 4));
  EXPECT_EQ(c.bytes, "ab");
  ASSERT_EQ(c.refusals.size(), 2u);
  EXPECT_EQ(describeRefusal(c.refusals[0]), "7:2: a NUL byte cannot be stored");
  EXPECT_EQ(describeRefusal(c.refusals[1]), "7:4: a Ctrl-Z would end the database there");
}

TEST(Utf8ToCp437, RefusalsNameLineColumnCharacterAndCodePoint) {
  struct Row {
    std::string line;
    std::vector<std::string> reports;
  };
  // Columns count characters, not bytes: the heart is at 3 although the face before it takes three
  // bytes. A byte that is not UTF-8 counts as one column of its own, so a cut sequence gives one
  // report per byte.
  const std::vector<Row> rows = {
      {"Party 🎉!", {"7:7: \"🎉\" (U+1F389) has no CP437 form"}},
      {"☺ ♥ ♪",
       {"7:1: \"☺\" (U+263A) stands at a control position in CP437: callers would get "
        "a control code",
        "7:3: \"♥\" (U+2665) stands at a control position in CP437: callers would get "
        "a control code",
        "7:5: \"♪\" (U+266A) stands at a control position in CP437: callers would get "
        "a control code"}},
      {"⌂",
       {"7:1: \"⌂\" (U+2302) stands at a control position in CP437: callers would get a "
        "control code"}},
      // Controls and invisible characters are named by code point only.
      {"a\xc2\x9b"
       "b\u202e",
       {"7:2: U+009B has no CP437 form", "7:4: U+202E has no CP437 form"}},
      {"x\xe9y", {"7:2: byte 0xE9 is not UTF-8"}},
      {"\xe2\x82", {"7:1: byte 0xE2 is not UTF-8", "7:2: byte 0x82 is not UTF-8"}},
      // Overlong and surrogate forms are not UTF-8.
      {"\xc0\xaf", {"7:1: byte 0xC0 is not UTF-8", "7:2: byte 0xAF is not UTF-8"}},
      {"\xed\xa0\x80",
       {"7:1: byte 0xED is not UTF-8", "7:2: byte 0xA0 is not UTF-8",
        "7:3: byte 0x80 is not UTF-8"}},
  };
  for (const Row& row : rows) {
    const Converted c = convert(row.line);
    std::vector<std::string> reports;
    for (const Refusal& r : c.refusals) reports.push_back(describeRefusal(r));
    EXPECT_EQ(reports, row.reports) << row.line;
  }
}

TEST(Utf8ToCp437, Cp437BytesStandAsTheyAre) {
  const Converted c = convert("\x82\xdb\xb2\xff\x01", TextEncoding::Cp437);
  EXPECT_TRUE(c.refusals.empty());
  EXPECT_EQ(c.bytes, "\x82\xdb\xb2\xff\x01");
}

struct GuessRow {
  const char* name;
  std::string bytes;
  bool mixed;
  TextEncoding encoding;
  // Compared only when the row is mixed; the other rows leave it at its default.
  TextPosition firstInvalid;
};

TEST(EncodingGuess, DecidesOnTheWholeFile) {
  const std::vector<GuessRow> rows = {
      {"ascii", "plain\r\ntext\n", false, TextEncoding::Cp437, {}},
      {"utf-8", "Café\n“quoted”\n", false, TextEncoding::Utf8, {}},
      {"dos", "Caf\x82\r\n\xb0\xb1\xb2\xdb\r\n", false, TextEncoding::Cp437, {}},
      // CP437 art that happens to be a valid sequence alone is UTF-8 (DB B2 is U+06F2).
      {"art", "\xdb\xb2\r\n", false, TextEncoding::Utf8, {}},
      {"mixed", "Café\r\nline two\rx\xe9y\n", true, TextEncoding::Cp437, {3, 2}},
      {"mixed, CR LF and LF counted once", "é\r\n\n\xff", true, TextEncoding::Cp437, {3, 1}},
      {"cut off at the end", "é\n\xe2\x82", true, TextEncoding::Cp437, {2, 1}},
  };
  for (const GuessRow& row : rows) {
    // Feeding single bytes cuts every multi-byte character and every CR LF between two calls, and
    // the verdict must match that of one whole feed.
    for (std::size_t split : {std::size_t{1}, row.bytes.size()}) {
      EncodingGuess guess;
      for (std::size_t i = 0; i < row.bytes.size(); i += split) {
        guess.feed(std::string_view(row.bytes).substr(i, split));
      }
      // A sequence cut off by the end of the file can be told from one still waiting for bytes
      // only here.
      guess.finish();
      EXPECT_EQ(guess.mixed(), row.mixed) << row.name;
      EXPECT_EQ(guess.encoding(), row.encoding) << row.name;
      if (row.mixed) {
        EXPECT_EQ(guess.firstInvalid().line, row.firstInvalid.line) << row.name;
        EXPECT_EQ(guess.firstInvalid().column, row.firstInvalid.column) << row.name;
      }
    }
  }
}

}  // namespace
}  // namespace glim
