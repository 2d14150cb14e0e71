/*
 * Reads and writes text files in temporary directories and compares the results as exact bytes or,
 * for failures, by run-time error code. The reader tests write the bytes first and then make
 * several calls on one reader, so each call starts where the one before it stopped and their order
 * is part of the test. The writer tests close the file before they read it back, so what they
 * compare is the finished file.
 */
#include "files/text_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "base/run_time_error.h"
#include "tests/support/temp_install.h"

namespace glim {
namespace {

using test::TempDir;

// One read step: 'T' readTextLine or 'N' readNumber, and what it gives: a text, a number, or
// the run-time error code it raises.
struct Step {
  char op;
  std::string text = {};
  int number = 0;
  // Zero means that the step must succeed. With any other code the loop looks only at the error
  // and ignores text and number.
  int error = 0;
};
Step text(std::string t) { return {'T', std::move(t)}; }
Step number(int n) { return {'N', {}, n}; }
Step fails(char op, int code) { return {op, {}, 0, code}; }

struct ReadCase {
  const char* name;
  std::string bytes;
  std::vector<Step> steps;
};

// The value read is dropped. Zero stands for a read that raised nothing, so a step that expects 62
// but succeeds shows up as 0 against 62. An exception of another type passes through to the test
// framework.
int errorOf(TextReader& reader, char op) {
  try {
    if (op == 'T') {
      reader.readTextLine();
    } else {
      reader.readNumber();
    }
  } catch (const RunTimeError& e) {
    return e.code();
  }
  return 0;
}

TEST(TextReader, ReadsLinesAndNumbersTheDosWay) {
  // The literals are split after \x1A because a hex escape takes in the hex digits that follow it,
  // here the b or the c. In "a\n\rb\r\r\n" the LF ends "a", the lone CR ends an empty line, the
  // next CR ends "b", and the last CR LF is one end and gives another empty line. 2.5 rounds to
  // the even 2, but 32767.5 rounds to the even 32768 and overflows with error 6. In "1\t2" the tab
  // vanishes and the digits join to 12.
  const std::vector<ReadCase> cases = {
      {"crlf", "a\r\n b \r\n", {text("a"), text(" b "), fails('T', 62)}},
      {"cr only", "a\rb\r", {text("a"), text("b"), fails('T', 62)}},
      {"lf only", "a\nb\n", {text("a"), text("b"), fails('T', 62)}},
      {"mixed ends", "a\r\nb\nc\rd", {text("a"), text("b"), text("c"), text("d"), fails('T', 62)}},
      {"lf then cr is two ends", "a\n\rb\r\r\n", {text("a"), text(""), text("b"), text("")}},
      {"empty line", "\r\n", {text(""), fails('T', 62)}},
      {"last line unterminated", "abc", {text("abc"), fails('T', 62)}},
      {"ctrl-z ends the file, stays",
       "a\r\n\x1A"
       "b\r\n",
       {text("a"), fails('T', 62), fails('N', 62), fails('T', 62)}},
      {"ctrl-z mid line",
       "ab\x1A"
       "cd\r\n",
       {text("ab"), fails('T', 62)}},
      {"number line forms",
       " 2 \r\n1\r\n   7   \r\n-1 \r\n",
       {number(2), number(1), number(7), number(-1)}},
      {"ties to even",
       "2.5\r\n3.5\r\n-2.5\r\n0.5\r\n2.51\r\n",
       {number(2), number(4), number(-2), number(0), number(3)}},
      {"overflow", "40000\r\n", {fails('N', 6)}},
      {"range edges",
       "-32768\r\n32767\r\n32767.5\r\n",
       {number(-32768), number(32767), fails('N', 6)}},
      {"empty and blank number lines", "\r\n  \r\n", {number(0), number(0), fails('N', 62)}},
      {"junk and trailing junk", "abc\r\n12abc\r\n+5\r\n", {number(0), number(12), number(5)}},
      {"tab dropped inside, lf ends the number", "1\t2\n3\r\n", {number(12), number(3)}},
      {"number lines with lf ends", " 5 \n\n-2 \n", {number(5), number(0), number(-2)}},
      {"comma and space separate", "1,2 3\r\n", {number(1), number(2), number(3)}},
      {"number then text", "5 \r\nhello\r\n", {number(5), text("hello")}},
      {"number at end without line end", "5", {number(5), fails('N', 62)}},
      {"many digits", "1136373740\r\n", {fails('N', 6)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // One reader serves all steps of a case, so the steps after a failure also test where it left
    // the reader: at the Ctrl-Z, three reads in a row must each raise 62.
    TextReader reader(dir.write("f", c.bytes));
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      const Step& s = c.steps[i];
      if (s.error != 0) {
        EXPECT_EQ(errorOf(reader, s.op), s.error);
      } else if (s.op == 'T') {
        EXPECT_EQ(reader.readTextLine(), s.text);
      } else {
        EXPECT_EQ(reader.readNumber(), s.number);
      }
    }
  }
}

// The runs of whole CR LF lines taken as they stand: they end before a line that starts with the
// prefix and before a line that ends otherwise (a lone CR or LF, no end, the Ctrl-Z).
TEST(TextReader, TakesRunsOfCrLfLinesUpToAnyOtherLine) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string taken;
    std::size_t lines;
  };
  // 1690 bytes: ten lines of 16 and ninety of 17, CR LF included. A case that expects just this
  // text also expects 100 lines and position 1690.
  const std::string many = [] {
    std::string text;
    for (int i = 0; i < 100; ++i) text += "line of text " + std::to_string(i) + "\r\n";
    return text;
  }();
  const std::vector<Case> cases = {
      {"all CR LF", "a\r\nb\r\n", "a\r\nb\r\n", 2},
      {"up to a separator", many + "@@002\r\nx\r\n", many, 100},
      {"a separator first", "@@001\r\nx\r\n", "", 0},
      {"an @ inside a line is text", many + "mail @@ x\r\n@@", many + "mail @@ x\r\n", 101},
      {"up to a lone LF", many + "lf\nmore\r\n", many, 100},
      {"up to a lone CR", many + "cr\rmore\r\n", many, 100},
      {"a separator after a lone CR", many + "cr\r@@002\r\n", many, 100},
      {"LF then CR", many + "x\n\r\n", many, 100},
      {"up to a line without an end", many + "last", many, 100},
      {"up to the Ctrl-Z", many + "z\x1a\r\n", many, 100},
      {"a lone LF first", "\nx\r\n", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    TextReader reader(dir.write("f", c.bytes));
    // No case expects 99, so a call that leaves the count unset fails even where 0 is right.
    std::size_t lines = 99;
    EXPECT_EQ(reader.takeCrLfLines("@@", lines), c.taken);
    EXPECT_EQ(lines, c.lines);
    // The reader must stand on the first byte not taken, so that the line that stopped the run can
    // still be read.
    EXPECT_EQ(reader.position(), c.taken.size());
  }
}

TEST(TextReader, AtEndSeesEndAndCtrlZ) {
  TempDir dir;
  TextReader reader(dir.write("f", "x\r\n\x1Ay"));
  EXPECT_FALSE(reader.atEnd());
  reader.readTextLine();
  EXPECT_TRUE(reader.atEnd());
  TextReader empty(dir.write("g", ""));
  EXPECT_TRUE(empty.atEnd());
}

TEST(TextReader, SeeksBackToRememberedLineStartsAcrossBuffers) {
  TempDir dir;
  std::string bytes;
  for (int i = 0; i < 30000; ++i) bytes += "line " + std::to_string(i) + "\r\n";  // > 300 KB
  TextReader reader(dir.write("big", bytes));
  std::vector<std::uint64_t> starts;
  for (int i = 0; i < 30000; ++i) {
    // Taken before the read, so it is the offset of the line's first byte. It has to count the
    // bytes handed out, not those read ahead into a buffer, or the seeks below would miss the line
    // starts.
    starts.push_back(reader.position());
    ASSERT_EQ(reader.readTextLine(), "line " + std::to_string(i));
  }
  EXPECT_EQ(reader.position(), bytes.size());
  // The jumps go back, to the last line, to the first and to the middle. 15001 comes right after
  // 15000, so that seek goes to where the reader already stands.
  for (int i : {3, 29999, 0, 15000, 15001, 7}) {
    reader.seek(starts[i]);
    EXPECT_EQ(reader.position(), starts[i]);
    EXPECT_EQ(reader.readTextLine(), "line " + std::to_string(i));
  }
}

// A Ctrl-Z ends the text wherever a seek lands before it, also after a seek past it.
TEST(TextReader, ASeekBackStopsAgainAtTheFirstCtrlZ) {
  TempDir dir;
  // The Ctrl-Z bytes are at offsets 4 and 9, and "d" is at 6. The seek to 6 passes the first one,
  // so the text then ends at 9; after the seek to 0 it must end at 4 again.
  TextReader reader(dir.write("z",
                              "ab\r\n\x1a"
                              "cd\r\n\x1a"
                              "ef\r\n"));
  EXPECT_EQ(reader.readTextLine(), "ab");
  reader.seek(6);
  EXPECT_EQ(reader.readTextLine(), "d");
  EXPECT_TRUE(reader.atEnd());
  reader.seek(0);
  EXPECT_EQ(reader.readTextLine(), "ab");
  EXPECT_TRUE(reader.atEnd());
  EXPECT_THROW(reader.readTextLine(), RunTimeError);  // nothing of "cd" is read
}

TEST(TextReader, OpenFailuresAreMapped) {
  TempDir dir;
  dir.write("plain", "x");
  struct Case {
    std::filesystem::path path;
    int code;
  };
  // A missing file in an existing directory gives 53. A missing directory and a plain file used as
  // a directory both give 76, and opening a directory itself gives 75.
  for (const Case& c : {Case{dir.path() / "missing.cfg", 53}, Case{dir.path() / "nodir" / "x", 76},
                        Case{dir.path() / "plain" / "x", 76}, Case{dir.path(), 75}}) {
    SCOPED_TRACE(c.path.string());
    try {
      TextReader reader(c.path);
      ADD_FAILURE() << "opened";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.code(), c.code);
    }
  }
}

TEST(TextWriter, WritesCrLfLinesAndNumberLines) {
  TempDir dir;
  auto file = dir.path() / "out";
  {
    TextWriter writer(file, TextWriter::Mode::Create);
    writer.writeTextLine("abc");
    writer.writeTextLine("");
    // A number line has a space or a minus sign before the digits and a space after them: 6
    // becomes " 6 " and -1 becomes "-1 ".
    for (int v : {0, 6, 125, -1, -32768, 32767})
      writer.writeNumberLine(static_cast<std::int16_t>(v));
    writer.syncAndClose(hostFileOps());
  }
  EXPECT_EQ(TempDir::readFile(file),
            "abc\r\n\r\n 0 \r\n 6 \r\n 125 \r\n-1 \r\n-32768 \r\n 32767 \r\n");
  {
    TextWriter writer(file, TextWriter::Mode::Append);
    writer.writeTextLine("more");
    writer.close();
  }
  EXPECT_EQ(TempDir::readFile(file).substr(TempDir::readFile(file).size() - 6), "more\r\n");
  // Create empties a file that already has contents, even when nothing is written before the
  // close.
  TextWriter fresh(file, TextWriter::Mode::Create);
  fresh.close();
  EXPECT_EQ(TempDir::readFile(file), "");
}

TEST(TextWriter, FullDiskIsReportedAtClose) {
  // /dev/full accepts the open and fails every write with ENOSPC.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // The open and the write stand outside the try, so an error raised by either fails the test: the
  // full disk has to surface in syncAndClose, as error 61.
  TextWriter writer("/dev/full", TextWriter::Mode::Create);
  writer.writeTextLine("x");
  try {
    writer.syncAndClose(hostFileOps());
    ADD_FAILURE() << "a full disk was reported as success";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.code(), 61);
  }
}

}  // namespace
}  // namespace glim
