#include "files/line_splitter.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_install.h"

namespace glim {
namespace {

using test::TempDir;

// Every case is split with chunks of 1 to 8 bytes and of 64 KB: a line end, a CR LF pair or a
// Ctrl-Z falls on a chunk boundary in some of them, and the lines must not change.
const std::vector<std::size_t> kChunkSizes = {1, 2, 3, 4, 5, 6, 7, 8, 1 << 16};

std::vector<std::string> viewLines(const Descriptor& file, std::size_t chunk, CtrlZRule rule) {
  LineSplitter splitter(file, {}, chunk, rule);
  std::vector<std::string> lines;
  std::string_view line;
  while (splitter.next(line)) lines.emplace_back(line);
  return lines;
}

std::vector<std::string> copiedLines(const Descriptor& file, std::size_t chunk, CtrlZRule rule) {
  LineSplitter splitter(file, {}, chunk, rule);
  std::vector<std::string> lines;
  std::string line;
  while (splitter.next(line)) lines.push_back(line);
  return lines;
}

TEST(LineSplitter, EndsLinesAtCrLfCrAndLfOnEveryChunkBoundary) {
  constexpr CtrlZRule kEnds = CtrlZRule::EndsText;
  constexpr CtrlZRule kDropped = CtrlZRule::DroppedAtEnd;
  struct Case {
    const char* name;
    std::string bytes;
    CtrlZRule rule;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"CR LF", "ab\r\ncd\r\n", kEnds, {"ab", "cd"}},
      {"lone CR", "ab\rcd\r", kEnds, {"ab", "cd"}},
      {"lone LF", "ab\ncd\n", kEnds, {"ab", "cd"}},
      {"mixed", "a\r\nb\nc\rd\n\re", kEnds, {"a", "b", "c", "d", "", "e"}},
      {"empty lines", "\r\n\r\r\n\n", kEnds, {"", "", "", ""}},
      // With 3-byte chunks the CR ends the first chunk and its LF begins the second.
      {"CR at a chunk boundary", "ab\r\ncd\r\r\nef", kEnds, {"ab", "cd", "", "ef"}},
      {"no final line end", "ab\r\nlast line", kEnds, {"ab", "last line"}},
      {"empty file", "", kEnds, {}},
      {"Ctrl-Z on: ends the text in a line",
       "ab\r\nc\x1A"
       "d\r\nef",
       kEnds,
       {"ab", "c"}},
      {"Ctrl-Z on: ends the text at a line start",
       "ab\r\n\x1A"
       "cd\r\n",
       kEnds,
       {"ab"}},
      {"Ctrl-Z on: first byte",
       "\x1A"
       "ab",
       kEnds,
       {}},
      {"Ctrl-Z off: a byte of its line",
       "a\x1A"
       "b\r\n\x1A\r\n",
       kDropped,
       {"a\x1A"
        "b",
        "\x1A"}},
      {"Ctrl-Z off: dropped at the very end", "ab\r\ncd\x1A\x1A", kDropped, {"ab", "cd"}},
      {"Ctrl-Z off: a last line of it only", "ab\r\n\x1A", kDropped, {"ab"}},
      {"Ctrl-Z off: kept before a line end", "ab\x1A\r\n", kDropped, {"ab\x1A"}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const Descriptor file = Descriptor::open(dir.write("f", c.bytes), O_RDONLY);
    for (std::size_t chunk : kChunkSizes) {
      SCOPED_TRACE(std::string(c.name) + ", chunks of " + std::to_string(chunk));
      ASSERT_EQ(::lseek(file.get(), 0, SEEK_SET), 0);
      EXPECT_EQ(viewLines(file, chunk, c.rule), c.lines);
      ASSERT_EQ(::lseek(file.get(), 0, SEEK_SET), 0);
      EXPECT_EQ(copiedLines(file, chunk, c.rule), c.lines);
    }
  }
}

// The first line, then after each line the next that begins with "@", as a pass over the
// separators of a database takes them.
TEST(LineSplitter, SkipsToTheNextLineThatBeginsWithAByte) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"after every kind of line end",
       "first\r\nx@y\r\n@1\r\nbody\n@2\rz\r@3",
       {"first", "@1", "@2", "@3"}},
      {"the next line at once", "first\r\n@1\n@2", {"first", "@1", "@2"}},
      {"none", "first\r\nno @ at a line start\r\n", {"first"}},
      {"not past a Ctrl-Z", "first\r\n@1\r\n\x1A@2\r\n", {"first", "@1"}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const Descriptor file = Descriptor::open(dir.write("f", c.bytes), O_RDONLY);
    for (std::size_t chunk : kChunkSizes) {
      SCOPED_TRACE(std::string(c.name) + ", chunks of " + std::to_string(chunk));
      ASSERT_EQ(::lseek(file.get(), 0, SEEK_SET), 0);
      LineSplitter splitter(file, {}, chunk, CtrlZRule::EndsText);
      std::vector<std::string> lines;
      std::string_view line;
      while (splitter.next(line)) {
        lines.emplace_back(line);
        if (!splitter.skipToLineStartingWith('@')) break;
      }
      EXPECT_EQ(lines, c.lines);
    }
  }
}

}  // namespace
}  // namespace glim

namespace glim {
namespace {

// With a limit, a longer line comes cut to it and marked, on every chunk boundary; the lines
// around it are as they were.
TEST(LineSplitter, CutsALineLongerThanItsLimit) {
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
    std::vector<bool> cut;
  } cases[] = {
      {"at the limit", "abcd\r\nef\n", {"abcd", "ef"}, {false, false}},
      {"one over", "abcde\nef\n", {"abcd", "ef"}, {true, false}},
      {"far over, CR LF", std::string(40, 'x') + "\r\nef", {"xxxx", "ef"}, {true, false}},
      {"the last line, without an end",
       "ab\n" + std::string(40, 'y'),
       {"ab", "yyyy"},
       {false, true}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    for (std::size_t chunk : kChunkSizes) {
      const Descriptor file = Descriptor::open(dir.write("f", c.bytes), O_RDONLY);
      LineSplitter splitter(file, {}, chunk, CtrlZRule::DroppedAtEnd);
      splitter.limitLines(4);
      std::vector<std::string> lines;
      std::vector<bool> cut;
      std::string_view line;
      while (splitter.next(line)) {
        lines.emplace_back(line);
        cut.push_back(splitter.lineCut());
      }
      EXPECT_EQ(lines, c.lines) << c.name << ", chunk " << chunk;
      EXPECT_EQ(cut, c.cut) << c.name << ", chunk " << chunk;
    }
  }
}

}  // namespace
}  // namespace glim
