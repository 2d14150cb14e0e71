// The height of a framed bulletin, and the one rule of a bulletin taller than a caller's screen.
#include <gtest/gtest.h>

#include "bulletin/frame.h"
#include "tests/support/sample_record.h"

namespace glim {
namespace {

// The rows of a frame are a plain sum: the body, the blank lines, two graphic lines, two edges,
// and two rows for a preface. The first case is 16 + 1 + 1 + 2 + 2 + 2 = 24; the one without a
// preface is 7 + 6 + 6 + 2 + 2 = 23.
TEST(FrameHeight, RowsOfTheFrameAndTheCallersScreen) {
  struct Case {
    const char* name;
    int leading, trailing;
    const char* options;  // displayOptions
    const char* preface;
    std::size_t body;
    int rows;
  };
  const Case cases[] = {
      {"graphics on: two lines and two edges", 1, 1, "1136373740", "Today", 16, 24},
      {"one more body line", 1, 1, "1136373740", "Today", 17, 25},
      {"graphics off on black: no lines, no edges", 0, 0, "1036373740", "Today", 22, 24},
      {"graphics off on blue: the edges stay", 0, 0, "1036373741", "Today", 22, 26},
      {"no preface", 6, 6, "1136373740", "", 7, 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigRecord record = test::sampleRecord();
    record.leadingBlankLines = static_cast<std::int16_t>(c.leading);
    record.trailingBlankLines = static_cast<std::int16_t>(c.trailing);
    record.displayOptions = c.options;
    record.prefaceText = c.preface;
    EXPECT_EQ(framedRowCount(record, c.body), c.rows);
    // The comparison is strict: a bulletin of exactly 24 rows still fits, one of 25 is taller.
    EXPECT_EQ(tallerThanCallersScreen(record, c.body), c.rows > kCallerScreenRows);
  }
  // 30 body rows plus the eight rows of the first case's frame give the 38 in the text.
  ConfigRecord record = test::sampleRecord();
  record.leadingBlankLines = record.trailingBlankLines = 1;
  record.displayOptions = "1136373740";
  record.prefaceText = "Today";
  EXPECT_EQ(tallBulletinText(record, 30),
            "its bulletin is 38 rows tall, taller than the 24 rows of a caller's screen");
}

}  // namespace
}  // namespace glim
