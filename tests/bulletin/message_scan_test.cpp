/*
 * Compares the message scanner with a simple reference scanner on databases with odd separators,
 * mixed line ends and lines that cross the edges of the read blocks. The tests write a database
 * into a temporary directory and pass it to a shared helper that asks for a range of message
 * numbers. One test goes further and follows the same messages through renumbering, reordering and
 * framing, to show that the kind of line end makes no difference. The last one covers a file that
 * does not exist.
 */
#include "bulletin/message_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/run_time_error.h"
#include "bulletin/frame.h"
#include "config/display_options.h"
#include "files/text_file.h"
#include "messages/message_database.h"
#include "tests/support/reference_scan.h"
#include "tests/support/sample_record.h"
#include "tests/support/temp_install.h"

namespace glim {
namespace {

// Asks for -1 and 0 and for one number past the given count as well, so numbers without a message
// are compared too. With the flag false only the body is compared; the separator count is checked
// only with it true.
void expectAgrees(const std::filesystem::path& path, int messages) {
  const int separators = test::referenceSeparators(path);
  for (int k = -1; k <= messages + 1; ++k) {
    SCOPED_TRACE(k);
    MessageScan scan = scanMessage(path, k, true);
    EXPECT_EQ(scan.body, test::referenceBody(path, k));
    EXPECT_EQ(scan.separators, separators);
    EXPECT_EQ(scanMessage(path, k, false).body, scan.body);
  }
}

TEST(MessageScan, LineRulesAndOddSeparators) {
  test::TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"CR LF", "@@001\r\none\r\ntwo\r\n@@002\r\nthree\r\n"},
      {"lone CR and lone LF", "@@001\rone\ntext\r\r@@002\rtwo"},
      {"a lone LF ahead of @@ ends a line", "@@001\r\n\n@@not\r\n@@002\r\nx\r\n"},
      {"a separator behind a leading lone LF", "\n@@001\r\nbody\r\n@@002\r\n"},
      {"mid-line @@ ends the body", "@@001\r\nbefore\r\nsome @@ here\r\nafter\r\n@@002\r\nx"},
      {"Ctrl-Z ends the file", "@@001\r\nyes\r\n\x1A@@002\r\nno\r\n"},
      {"odd numbering", "@@005\r\na\r\n@@001\r\nb\r\n@@001\r\nc\r\n@@004\r\nd\r\n"},
      {"lines ahead, no end of line", "head\r\n@\r\n@@001\r\nlast"},
      {"single @ at the end", "x\r\n@"},
  };
  // No case has more than four separators, so asking up to 6 goes past the last message in each of
  // them.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectAgrees(dir.write("DB", c.bytes), 5);
  }
  // The helper does not look at found, so it is checked here on a database of one message.
  EXPECT_FALSE(scanMessage(dir.write("DB", "@@001\r\na\r\n"), 2, true).found);
  EXPECT_TRUE(scanMessage(dir.write("DB", "@@001\r\na\r\n"), 1, true).found);
}

// Line ends, separators and "@" bytes fall on every side of the read blocks.
TEST(MessageScan, AgreesAcrossBlockEdges) {
  test::TempDir dir;
  // The seed is fixed, and the standard defines this generator's output, so a failure can be
  // repeated.
  std::mt19937 random(3);
  std::string bytes;
  int label = 0;
  const char* ends[] = {"\r\n", "\r", "\n", "\r\n"};
  // 600 KiB spans more than four blocks of 128 KiB, so the random lines meet several block edges.
  while (bytes.size() < 600 * 1024) {
    if (random() % 40 == 0) {
      bytes += "@@" + formatMessageNumber(++label);
    } else {
      bytes += std::string(random() % 300, 'a' + static_cast<char>(random() % 26));
      if (random() % 5 == 0) bytes += "@";
    }
    // A line ended by CR may be followed by an empty one ended by LF, and the two then read as one
    // CR LF. That is why the expected bodies come from the reference scan and not from this loop.
    bytes += ends[random() % 4];
  }
  expectAgrees(dir.write("DB", bytes), label);
  // A line longer than a whole block.
  expectAgrees(dir.write("DB", "@@001\r\n" + std::string(300 * 1024, 'x') + "\r\n@@002\r\n" +
                                   std::string(200 * 1024, 'y')),
               2);
}

// The bytes that end a line just before the second read block (128 KiB), then a separator.
TEST(MessageScan, SeparatorRightAtTheBlockEdge) {
  test::TempDir dir;
  const std::size_t edge = 128 * 1024;
  for (const std::string lineEnd : {"\r", "\r\n", "x\n", "\n", "\r\n\n", "x\r\n"}) {
    for (std::size_t shift = 0; shift < 3; ++shift) {
      SCOPED_TRACE(testing::Message() << lineEnd.size() << " " << shift);
      std::string bytes = "@@001\r\nfirst\r\n";
      // The filler puts the separator exactly shift bytes past the edge. For CR LF and shift 0 it
      // is 131072 - 14 - 2 = 131056 bytes and the first @ opens the second block; shift 1 moves
      // the LF into that block, parting it from its CR.
      bytes += std::string(edge - bytes.size() - lineEnd.size() + shift, 'f');
      bytes += lineEnd + "@@002\r\nsecond\r\n@@003\r\n";
      expectAgrees(dir.write("DB", bytes), 3);
    }
  }
}

// The text of each body row of a frame, without the blanks around it: what the caller reads.
std::vector<std::string> bodyRowTexts(const std::vector<FrameRow>& rows) {
  std::vector<std::string> texts;
  for (const FrameRow& row : rows) {
    if (row.kind != FrameRowKind::Body) continue;
    std::string text;
    for (const FrameRun& run : row.runs) text += run.bytes;
    // A blank row gives npos here and must become an empty text, since substr would throw for that
    // position.
    const std::size_t first = text.find_first_not_of(' ');
    texts.push_back(first == std::string::npos
                        ? ""
                        : text.substr(first, text.find_last_not_of(' ') - first + 1));
  }
  return texts;
}

// The same messages written with DOS, Linux, old Mac and mixed line ends: the count, the
// renumbered file (CR LF throughout, in either order) and the framed messages are the same.
TEST(LineEnds, EveryKindGivesTheSameCountFileAndFrames) {
  // Text ahead of the first separator, an empty line inside a message and a separator with blanks
  // for zeros must all survive, the last one as @@003.
  const std::vector<std::string> lines = {"lead", "@@001", "one",   "line two", "@@002",
                                          "two",  "",      "@@  3", "three"};
  auto written = [&](const std::vector<std::string>& ends, bool lastEnded) {
    std::string bytes;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      bytes += lines[i];
      // The ends are dealt out in turn. In the mixed file the empty line, index 6, gets CR LF
      // after a line ended by CR; with a lone LF it would merge with that CR and vanish.
      if (i + 1 < lines.size() || lastEnded) bytes += ends[i % ends.size()];
    }
    return bytes;
  };
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"CR LF", written({"\r\n"}, true)},
      {"LF", written({"\n"}, true)},
      {"CR", written({"\r"}, true)},
      {"mixed", written({"\r\n", "\n", "\r"}, true)},
      {"LF, the last line without one", written({"\n"}, false)},
  };
  const std::string renumbered =
      "lead\r\n@@001\r\none\r\nline two\r\n@@002\r\ntwo\r\n\r\n@@003\r\nthree\r\n";
  const ConfigRecord record = test::sampleRecord();
  const DisplayOptions options = parseDisplayOptions(record.displayOptions);
  const bool underline = prefaceUnderlined(record.prefaceText);
  const std::vector<std::vector<std::string>> bodies = {
      {"one", "line two"}, {"two", ""}, {"three"}};

  std::string reordered;  // the random order of the CR LF file
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    DatabaseFiles files;
    files.installDir = dir.text() + "/";
    files.databasePath = (dir.path() / "GLIMBER.DAT").string();
    files.workFilePath = (dir.path() / "TEMP.DAT").string();
    const std::filesystem::path path = dir.write("GLIMBER.DAT", c.bytes);

    // The scans come first because counting rewrites the database with new line ends.
    for (int k = 1; k <= 3; ++k) {
      const MessageScan scan = scanMessage(path, k, true);
      EXPECT_EQ(scan.separators, 3);
      EXPECT_EQ(scan.body, bodies[k - 1]) << k;
      EXPECT_EQ(test::referenceBody(path, k), bodies[k - 1]) << k;
      EXPECT_EQ(bodyRowTexts(buildFrame(record, options, underline, scan.body, kBulletinWidth)),
                bodies[k - 1])
          << k;
    }

    EXPECT_EQ(countMessages(files, false, {}, std::nullopt).count, 3);
    EXPECT_EQ(dir.read("GLIMBER.DAT"), renumbered);

    // The first count left the renumbered file behind, so the original bytes are put back before
    // the reordering.
    dir.write("GLIMBER.DAT", c.bytes);
    // The same seed of 7 in each case must give the same order, whatever the line ends were.
    EXPECT_EQ(countMessages(files, true, {}, 7).count, 3);
    if (reordered.empty()) reordered = dir.read("GLIMBER.DAT");
    EXPECT_EQ(dir.read("GLIMBER.DAT"), reordered);
    // The work file TEMP.DAT must be gone after both counts.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"GLIMBER.DAT"});
  }
}

TEST(MessageScan, MissingFileIsError53) {
  test::TempDir dir;
  try {
    scanMessage(dir.path() / "NONE.DAT", 1, true);
    // Reached only if nothing was thrown; an exception of another type is not caught here and
    // gtest reports it as a failure.
    FAIL();
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.code(), 53);
  }
}

}  // namespace
}  // namespace glim
