#include "messages/message_database.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/run_time_error.h"
#include "tests/support/failing_file_ops.h"
#include "tests/support/temp_install.h"

namespace glim {
namespace {

namespace fs = std::filesystem;

// A temporary directory holding the database and the work file; the paths are host-style, which
// the path mapping takes as they are.
class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = tempDir.path();
    files.installDir = dir.string() + "/";
    files.databasePath = (dir / "GLIMBER.DAT").string();
    files.workFilePath = (dir / "TEMP.DAT").string();
    files.files = &hostFileOps();
  }
  void writeDatabase(const std::string& bytes) {
    std::ofstream out(files.databasePath, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  std::string readPath(const fs::path& path) const {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  std::string database() const { return readPath(files.databasePath); }
  std::set<std::string> directoryEntries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
    return names;
  }

  // Command 9 without its screen: the count, answered with the plain or the random order.
  int count(bool random, std::uint32_t seed = 1, std::vector<std::string>* labels = nullptr,
            std::vector<std::string>* pairs = nullptr) {
    CountCallbacks callbacks;
    callbacks.counted = [labels](const std::string& label) {
      if (labels) labels->push_back(label);
    };
    callbacks.reorderStarts = [this] {
      if (afterRenumbering) afterRenumbering();
    };
    callbacks.reordered = [this, pairs](const std::string& from, const std::string& to) {
      if (pairs) pairs->push_back(from + "|" + to);
      if (duringReorder) duringReorder();
    };
    return countMessages(files, random, callbacks, seed).count;
  }

  test::TempDir tempDir;
  fs::path dir;
  DatabaseFiles files;
  // Run when the count is over and the random order is about to be written (nothing more is
  // written in the plain order then).
  std::function<void()> afterRenumbering;
  // Run after each message of the random order.
  std::function<void()> duringReorder;
};

TEST(MessageNumbers, LabelsAndCarriedNumbers) {
  const std::pair<int, const char*> labels[] = {{0, "000"},   {1, "001"},    {7, "007"},
                                                {10, "010"},  {42, "042"},   {100, "100"},
                                                {999, "999"}, {1000, "1000"}};
  for (auto [number, label] : labels) EXPECT_EQ(formatMessageNumber(number), label) << number;

  const std::pair<const char*, int> carried[] = {
      {"@@007", 7}, {"@@5", 0},   {"@@", 0},      {"@@017 Title", 0}, {"@@ 12", 12},
      {"@@  7", 7}, {"@@1x3", 1}, {"@@999", 999}, {"@@1000", 0},      {"@@x42", 0}};
  for (auto [line, number] : carried) EXPECT_EQ(separatorNumber(line), number) << line;

  EXPECT_TRUE(isSeparatorLine("@@"));
  EXPECT_TRUE(isSeparatorLine("@@Hello"));
  EXPECT_FALSE(isSeparatorLine("@"));
  EXPECT_FALSE(isSeparatorLine(" @@"));
  EXPECT_FALSE(isSeparatorLine("text @@ more"));
}

// Separator lines of any form are renumbered; every other line comes out byte for byte.
TEST_F(DatabaseTest, PlainOrderRenumbersAndCopiesBodiesExactly) {
  const std::string binary("bin \x1b[31m \x9b\x00\x01\x07\x0c\xff\n end", 19);
  const std::string longLine(10000, 'x');
  writeDatabase("ahead of the first\r\n@@\r\nbody one\r\n@@Hello\r\n" + binary +
                "\r\n@@017 Title\r\n" + longLine + "\r\nmid @@ text\r\n\r\nlast without end");
  std::vector<std::string> labels;
  EXPECT_EQ(count(false, 1, &labels), 3);
  // The LF inside the binary line ends a line as well: only that line end becomes CR LF.
  const std::size_t lf = binary.find('\n');
  const std::string binaryCrLf = binary.substr(0, lf).append("\r").append(binary, lf);
  EXPECT_EQ(database(), "ahead of the first\r\n@@001\r\nbody one\r\n@@002\r\n" + binaryCrLf +
                            "\r\n@@003\r\n" + longLine +
                            "\r\nmid @@ text\r\n\r\nlast without end\r\n");
  EXPECT_EQ(labels, (std::vector<std::string>{"", "001", "001", "002", "002", "002", "003", "003",
                                              "003", "003", "003"}));
  EXPECT_EQ(directoryEntries(), std::set<std::string>{"GLIMBER.DAT"});
}

TEST_F(DatabaseTest, LoneCarriageReturnsAndCtrlZ) {
  writeDatabase(
      "@@9\rone\r@@8\r\ntwo\x1a"
      "after the end\r\n");
  EXPECT_EQ(count(false), 2);
  EXPECT_EQ(database(), "@@001\r\none\r\n@@002\r\ntwo\r\n");
}

TEST_F(DatabaseTest, NoSeparatorLineLeavesTheLinesInBothOrders) {
  for (bool random : {false, true}) {
    writeDatabase("first line\r\nsecond @@ line\r\n\r\n");
    EXPECT_EQ(count(random), 0) << random;
    EXPECT_EQ(database(), "first line\r\nsecond @@ line\r\n\r\n") << random;
    EXPECT_EQ(directoryEntries(), std::set<std::string>{"GLIMBER.DAT"}) << random;
  }
}

TEST_F(DatabaseTest, EmptyDatabaseStaysInBothOrders) {
  for (bool random : {false, true}) {
    writeDatabase("");
    EXPECT_EQ(count(random), 0);
    EXPECT_EQ(database(), "");
    EXPECT_EQ(directoryEntries(), std::set<std::string>{"GLIMBER.DAT"});
  }
}

TEST_F(DatabaseTest, RandomOrderKeepsTheLinesAheadOfTheFirstMessage) {
  writeDatabase("lead 1\r\nlead 2\r\n@@x\r\nA\r\n@@y\r\nB\r\n");
  count(true, 7);
  std::string result = database();
  EXPECT_EQ(result.substr(0, 16), "lead 1\r\nlead 2\r\n");
  EXPECT_TRUE(result == "lead 1\r\nlead 2\r\n@@001\r\nA\r\n@@002\r\nB\r\n" ||
              result == "lead 1\r\nlead 2\r\n@@001\r\nB\r\n@@002\r\nA\r\n")
      << result;
  EXPECT_EQ(directoryEntries(), std::set<std::string>{"GLIMBER.DAT"});
}

// A database of n messages whose bodies tell their old number, with a line holding "@@" later.
std::string numberedDatabase(int n) {
  std::string text = "header\r\n";
  for (int k = 1; k <= n; ++k) {
    text +=
        "@@ old " + std::to_string(k) + "\r\nbody of " + std::to_string(k) + "\r\nsee @@ here\r\n";
    if (k % 2 == 0) text += "\r\n";
  }
  return text;
}

std::string expectedReordered(const std::vector<std::int16_t>& order) {
  std::string text = "header\r\n";
  for (std::size_t i = 1; i < order.size(); ++i) {
    int k = order[i];
    text += "@@" + formatMessageNumber(static_cast<int>(i)) + "\r\nbody of " + std::to_string(k) +
            "\r\nsee @@ here\r\n";
    if (k % 2 == 0) text += "\r\n";
  }
  return text;
}

TEST_F(DatabaseTest, RandomOrderWritesEveryMessageOnceInTheDrawnOrder) {
  for (int n : {1, 3, 50}) {
    writeDatabase(numberedDatabase(n));
    std::vector<std::int16_t> order = drawRandomOrder(n, 1234);
    std::vector<std::string> pairs;
    EXPECT_EQ(count(true, 1234, nullptr, &pairs), n);
    EXPECT_EQ(database(), expectedReordered(order)) << n;
    std::vector<std::int16_t> placed(order.begin() + 1, order.end());
    std::sort(placed.begin(), placed.end());
    for (int k = 1; k <= n; ++k) EXPECT_EQ(placed[k - 1], k);
    ASSERT_EQ(pairs.size(), static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) {
      EXPECT_EQ(pairs[i - 1], formatMessageNumber(order[i]) + "|" + formatMessageNumber(i));
    }
    EXPECT_EQ(directoryEntries(), std::set<std::string>{"GLIMBER.DAT"});
  }
}

TEST_F(DatabaseTest, OneMessageComesOutUnderTheFirstLabel) {
  writeDatabase("@@Hello\r\nonly\r\n");
  EXPECT_EQ(count(true, 99), 1);
  EXPECT_EQ(database(), "@@001\r\nonly\r\n");
}

// Where each message starts is read back from the database when the offsets noted by the
// index no longer fit it.
TEST_F(DatabaseTest, ReorderingFindsTheMessagesWithoutTheCountedOffsets) {
  writeDatabase(numberedDatabase(5));
  auto reader = openDatabaseReader(files.databasePath);
  MessageIndex index = indexMessages(*reader, nullptr);
  index.messageStarts.assign(5, 0);
  index.fileSize = 0;
  std::vector<std::int16_t> order = drawRandomOrder(5, 3);
  writeReordered(files.databasePath, {}, hostFileOps(), *reader, index, order, nullptr);
  EXPECT_EQ(database(), expectedReordered(order));
}

// The random order reads the database itself: while it writes, the database is as it was and
// the work file stays empty, so the disk holds one new copy at the most.
TEST_F(DatabaseTest, TheRandomOrderWritesNoCopyIntoTheWorkFile) {
  const std::string original = numberedDatabase(30);
  writeDatabase(original);
  int pairs = 0;
  duringReorder = [&] {
    ++pairs;
    EXPECT_EQ(database(), original);
    EXPECT_EQ(fs::file_size(files.workFilePath), 0u);
  };
  EXPECT_EQ(count(true, 8), 30);
  EXPECT_EQ(pairs, 30);
  EXPECT_EQ(database(), expectedReordered(drawRandomOrder(30, 8)));
}

// A TEMP.DAT that is a link to another file, or a second name of it, is replaced, never written
// through: the other file keeps its bytes.
TEST_F(DatabaseTest, AWorkFileLinkedToAnotherFileLeavesThatFileAlone) {
  const std::string precious = "GLIMBER.CFG's own bytes\r\n";
  for (bool random : {false, true}) {
    for (bool symbolic : {true, false}) {
      SCOPED_TRACE(std::string(random ? "random " : "plain ") +
                   (symbolic ? "symlink" : "hard link"));
      writeDatabase(numberedDatabase(4));
      std::ofstream(dir / "PRECIOUS.CFG", std::ios::binary) << precious;
      if (symbolic) {
        fs::create_symlink("PRECIOUS.CFG", files.workFilePath);
      } else {
        fs::create_hard_link(dir / "PRECIOUS.CFG", files.workFilePath);
      }
      EXPECT_EQ(count(random, 2), 4);
      EXPECT_EQ(readPath(dir / "PRECIOUS.CFG"), precious);
      EXPECT_FALSE(fs::is_symlink(files.databasePath));
      EXPECT_EQ(database(), random ? expectedReordered(drawRandomOrder(4, 2))
                                   : expectedReordered({0, 1, 2, 3, 4}));
      EXPECT_EQ(directoryEntries(), (std::set<std::string>{"GLIMBER.DAT", "PRECIOUS.CFG"}));
      fs::remove(dir / "PRECIOUS.CFG");
    }
  }
}

// What a killed run left under the fixed names is taken over by the next one, in both orders.
TEST_F(DatabaseTest, FilesLeftByAKilledRunAreTakenOver) {
  for (bool random : {false, true}) {
    writeDatabase(numberedDatabase(4));
    std::ofstream(dir / ".GLIMBER.DAT.new", std::ios::binary) << "@@001\r\nhalf a";
    std::ofstream(files.workFilePath, std::ios::binary) << "@@001\r\nstale";
    EXPECT_EQ(count(random, 2), 4) << random;
    EXPECT_EQ(directoryEntries(), std::set<std::string>{"GLIMBER.DAT"}) << random;
    EXPECT_EQ(database(), random ? expectedReordered(drawRandomOrder(4, 2))
                                 : expectedReordered({0, 1, 2, 3, 4}));
  }
}

// Messages of tens of kilobytes, several read buffers in all, lines of every length falling on
// the buffer edges: the renumbered file is the original line for line, in either order.
TEST_F(DatabaseTest, LargeMessagesComeOutWholeAndInOrder) {
  std::string text = "ahead\r\n";
  std::vector<std::string> bodies;
  for (int k = 1; k <= 12; ++k) {
    text += "@@ message " + std::to_string(k) + "\r\n";
    std::string body;
    for (int line = 0; body.size() < 40000u + static_cast<unsigned>(k) * 997; ++line) {
      body += std::to_string(k) + ":" + std::to_string(line) +
              std::string(static_cast<std::size_t>((line * 31 + k) % 150), '-') + "\r\n";
    }
    bodies.push_back(body);
    text += body;
  }
  for (bool random : {false, true}) {
    writeDatabase(text);
    EXPECT_EQ(count(random, 4), 12);
    std::vector<std::int16_t> order(13);
    for (int i = 1; i <= 12; ++i) order[i] = static_cast<std::int16_t>(i);
    if (random) order = drawRandomOrder(12, 4);
    std::string expected = "ahead\r\n";
    for (int i = 1; i <= 12; ++i) {
      expected += "@@" + formatMessageNumber(i) + "\r\n" + bodies[order[i] - 1];
    }
    EXPECT_TRUE(database() == expected) << random;
  }
}

// The file's lines by the rules, for a reference: CR LF, a lone CR and a lone LF end a line, and
// Ctrl-Z ends the text.
std::vector<std::string> referenceLines(std::string bytes) {
  bytes = bytes.substr(0, bytes.find('\x1a'));
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = std::min(bytes.find_first_of("\r\n", pos), bytes.size());
    lines.push_back(bytes.substr(pos, end - pos));
    pos = end + 1;
    if (end < bytes.size() && bytes[end] == '\r' && pos < bytes.size() && bytes[pos] == '\n') ++pos;
  }
  return lines;
}

// Messages of some kilobytes across several read buffers, with every kind of line end: the
// bodies that end all their lines in CR LF are copied as they stand, the others line by line,
// and both come out as the line rules say.
TEST_F(DatabaseTest, BothOrdersFollowTheLineRulesAcrossBuffers) {
  std::string text = "lead\r";
  const char* ends[] = {"\r\n", "\r", "\r\n", "\n\r\n"};
  for (int k = 1; k <= 40; ++k) {
    text += "@@ old " + std::to_string(k) + "\r\n";
    for (int line = 0; line < 60; ++line) {
      text += std::string(20 + (k * 7 + line) % 90, static_cast<char>('a' + k % 26));
      text += k % 5 == 0 ? ends[line % 4] : "\r\n";
    }
  }
  text += "last line without an end\x1a after the end\r\n";
  std::vector<std::string> prefix;
  std::vector<std::vector<std::string>> bodies;
  for (const std::string& line : referenceLines(text)) {
    if (isSeparatorLine(line)) {
      bodies.emplace_back();
    } else {
      (bodies.empty() ? prefix : bodies.back()).push_back(line);
    }
  }
  ASSERT_EQ(bodies.size(), 40u);
  for (bool random : {false, true}) {
    writeDatabase(text);
    std::vector<std::int16_t> order(41);
    for (int i = 1; i <= 40; ++i) order[i] = static_cast<std::int16_t>(i);
    if (random) order = drawRandomOrder(40, 11);
    EXPECT_EQ(count(random, 11), 40);
    std::string expected;
    for (const std::string& line : prefix) expected += line + "\r\n";
    for (int i = 1; i <= 40; ++i) {
      expected += "@@" + formatMessageNumber(i) + "\r\n";
      for (const std::string& line : bodies[order[i] - 1]) expected += line + "\r\n";
    }
    EXPECT_EQ(database(), expected) << random;
  }
}

TEST(RandomOrder, EveryDrawIsUniformOverThePool) {
  constexpr int n = 6;
  constexpr int seeds = 6000;
  int hits[n + 1][n + 1] = {};
  for (std::uint32_t seed = 0; seed < seeds; ++seed) {
    std::vector<std::int16_t> order = drawRandomOrder(n, seed);
    ASSERT_EQ(order.size(), static_cast<std::size_t>(n + 1));
    std::set<int> seen(order.begin() + 1, order.end());
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) ++hits[i][order[i]];
  }
  // 1000 expected per place and message; a biased draw misses by far more than 150.
  for (int i = 1; i <= n; ++i) {
    for (int k = 1; k <= n; ++k) {
      EXPECT_GT(hits[i][k], 850) << "place " << i << " message " << k;
      EXPECT_LT(hits[i][k], 1150) << "place " << i << " message " << k;
    }
  }
  EXPECT_EQ(drawRandomOrder(0, 5).size(), 1u);
}

TEST(RandomOrder, TheClockSeedsDifferentOrders) {
  std::set<std::vector<std::int16_t>> orders;
  for (int i = 0; i < 5; ++i) {
    orders.insert(drawRandomOrder(50, std::nullopt));
    usleep(2000);
  }
  EXPECT_GT(orders.size(), 1u);
}

struct LocateCase {
  const char* name;
  std::string file;
  int number;
  const char* nextLine;  // nullptr: the file is at its end
};

TEST_F(DatabaseTest, LocateMessage) {
  const LocateCase cases[] = {
      {"renumbered", "@@001\r\na\r\n@@002\r\nb\r\n@@003\r\nc\r\n@@004\r\nd\r\n", 3, "c"},
      {"third reads 5", "@@001\r\na\r\n@@002\r\nb\r\n@@005\r\nc\r\n@@006\r\nd\r\n", 3, "c"},
      {"repeated 1", "@@001\r\na\r\n@@001\r\nb\r\n@@001\r\nc\r\n@@004\r\nd\r\n", 3, "d"},
      {"past the last", "@@001\r\na\r\n@@002\r\nb\r\n", 3, nullptr},
      {"zero", "lead\r\n@@001\r\na\r\n", 0, "lead"},
      {"ahead lines", "lead\r\n@@001\r\na\r\n", 1, "a"},
  };
  for (const LocateCase& c : cases) {
    writeDatabase(c.file);
    TextReader reader(files.databasePath);
    locateMessage(reader, c.number);
    if (c.nextLine == nullptr) {
      EXPECT_TRUE(reader.atEnd()) << c.name;
    } else {
      ASSERT_FALSE(reader.atEnd()) << c.name;
      EXPECT_EQ(reader.readTextLine(), c.nextLine) << c.name;
    }
  }
}

TEST_F(DatabaseTest, SkipPastSeparatorReturnsTheLastLineRead) {
  writeDatabase("a\r\n@@x\r\nb\r\n");
  TextReader reader(files.databasePath);
  EXPECT_EQ(skipPastSeparator(reader), "@@x");
  EXPECT_EQ(skipPastSeparator(reader), "b");
  EXPECT_EQ(skipPastSeparator(reader), "");
}

TEST_F(DatabaseTest, MissingDatabaseIsReportedByItsPath) {
  try {
    openDatabaseReader(files.databasePath);
    FAIL() << "no error";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.code(), kFileNotFound);
    EXPECT_EQ(error.path(), files.databasePath);
    EXPECT_EQ(error.hostPath(), fs::path(files.databasePath));
  }
}

TEST_F(DatabaseTest, RenumberingAndIndexingStopPastTheLimit) {
  const std::string four = "@@\r\na\r\n@@\r\nb\r\n@@\r\nc\r\n@@\r\nd\r\n";
  for (bool index : {false, true}) {
    writeDatabase(four);
    auto reader = openDatabaseReader(files.databasePath);
    RenumberResult pass;
    if (index) {
      pass = indexMessages(*reader, nullptr, 3);
    } else {
      TextWriter writer(files.workFilePath, TextWriter::Mode::Create);
      pass = renumberToWorkFile(*reader, writer, nullptr, true, 3);
    }
    EXPECT_TRUE(pass.overLimit) << index;
    EXPECT_EQ(pass.count, 4) << index;
    EXPECT_EQ(database(), four) << index;
  }
}

// The index pass tells the same labels as the renumbering pass, line by line.
TEST_F(DatabaseTest, BothOrdersShowTheSameCount) {
  const std::string text = "lead\r\n@@\r\nx\r\n@@a\r\n\r\n@@b\r\n";
  std::vector<std::string> plain, random;
  writeDatabase(text);
  EXPECT_EQ(count(false, 1, &plain), 3);
  writeDatabase(text);
  EXPECT_EQ(count(true, 1, &random), 3);
  EXPECT_EQ(plain, (std::vector<std::string>{"", "001", "001", "002", "002", "003"}));
  EXPECT_EQ(random, plain);
}

// ---------------------------------------------------------------------------------------------
// Failures: whichever step fails, the database stays complete under its name.

// Makes the n-th rename, remove or directory sync fail (counting from 1).
test::FailingFileOps failingStep(int failAt) {
  using Ops = test::FailingFileOps;
  return Ops(Ops::kRename | Ops::kRemove | Ops::kSyncDirectory, failAt);
}

class DatabaseFaultTest : public DatabaseTest {
 protected:
  void expectComplete(const std::string& original, const std::string& result,
                      const std::string& context) {
    std::string now = database();
    EXPECT_TRUE(now == original || now == result) << context << ":\n" << now;
    for (const std::string& name : directoryEntries()) {
      EXPECT_TRUE(name == "GLIMBER.DAT" || name == "TEMP.DAT") << context << ": " << name;
    }
  }
};

TEST_F(DatabaseFaultTest, AFailingRenameOrRemoveLeavesTheDatabaseComplete) {
  const std::string original = numberedDatabase(20);
  for (bool random : {false, true}) {
    writeDatabase(original);
    count(random, 5);
    const std::string result = database();
    int steps = 0;
    for (int failAt = 1;; ++failAt) {
      writeDatabase(original);
      test::FailingFileOps ops = failingStep(failAt);
      files.files = &ops;
      bool failed = false;
      try {
        count(random, 5);
      } catch (const RunTimeError& error) {
        failed = true;
        EXPECT_EQ(error.code(), kPermissionDenied);
      }
      files.files = &hostFileOps();
      std::string context =
          std::string(random ? "random" : "plain") + " step " + std::to_string(failAt);
      expectComplete(original, result, context);
      if (!failed) {
        EXPECT_EQ(database(), result) << context;
        steps = ops.calls();
        break;
      }
      std::error_code ignored;
      fs::remove(files.workFilePath, ignored);
    }
    EXPECT_GE(steps, random ? 3 : 2);
  }
}

class SizeLimitedRun : public DatabaseFaultTest {
 protected:
  // Runs the count in a child process whose files may not grow past `limit` bytes, from the
  // start or from the end of the renumbering pass on. Returns the child's exit status: 0 when
  // it finished, else the run-time error code.
  int countUnderSizeLimit(bool random, rlim_t limit, bool fromTheStart) {
    pid_t pid = fork();
    if (pid == 0) {
      signal(SIGXFSZ, SIG_IGN);
      auto applyLimit = [limit] {
        rlimit rl{limit, limit};
        setrlimit(RLIMIT_FSIZE, &rl);
      };
      if (fromTheStart) {
        applyLimit();
      } else {
        afterRenumbering = applyLimit;
      }
      int status = 0;
      try {
        count(random, 5);
      } catch (const RunTimeError& error) {
        status = error.code();
      } catch (...) {
        status = 99;
      }
      _exit(status);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
  }
};

TEST_F(SizeLimitedRun, AFailingWriteLeavesTheDatabaseComplete) {
  const std::string original = numberedDatabase(40);
  for (bool random : {false, true}) {
    writeDatabase(original);
    count(random, 5);
    const std::string result = database();
    const rlim_t size = std::max(original.size(), result.size());
    std::set<int> outcomes;
    for (rlim_t limit : {rlim_t{0}, rlim_t{1}, rlim_t{10}, size / 3, size / 2, size - 10, size - 1,
                         size, size + 1000}) {
      for (bool fromTheStart : {true, false}) {
        writeDatabase(original);
        int status = countUnderSizeLimit(random, limit, fromTheStart);
        outcomes.insert(status);
        std::string context = std::string(random ? "random" : "plain") + " limit " +
                              std::to_string(limit) + (fromTheStart ? "" : " after renumbering");
        EXPECT_TRUE(status == 0 || status == kDiskFull) << context << ": " << status;
        expectComplete(original, result, context);
        EXPECT_EQ(database(), status == 0 ? result : original) << context;
        std::error_code ignored;
        fs::remove(files.workFilePath, ignored);
      }
    }
    EXPECT_TRUE(outcomes.count(0) && outcomes.count(kDiskFull));
  }
}

}  // namespace
}  // namespace glim
