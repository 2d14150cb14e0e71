// The CR LF test of every line run, each way the machine takes it (AVX2, SSE2, byte-wise), against
// the byte-wise one: a CR or LF out of pair at each place of a block, and long runs whose LFs are
// counted in several sums.
#include "files/crlf_pairs.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace glim {
namespace {

void expectSameAnswers(const std::string& bytes) {
  const std::vector<CrLfPairsCheck> checks = crLfPairsChecks();
  std::size_t expectedLfs = 0;
  const bool expected = checks[0](bytes.data(), bytes.size(), expectedLfs);
  for (std::size_t k = 1; k < checks.size(); ++k) {
    std::size_t lfs = 0;
    ASSERT_EQ(checks[k](bytes.data(), bytes.size(), lfs), expected)
        << "check " << k << ", " << bytes.size() << " bytes";
    if (expected) {
      ASSERT_EQ(lfs, expectedLfs) << "check " << k;
    }
  }
  std::size_t lfs = 0;
  ASSERT_EQ(onlyCrLfPairs(bytes.data(), bytes.size(), lfs), expected);
}

TEST(CrLfPairs, TheBytewiseAnswers) {
  struct Case {
    const char* bytes;
    bool paired;
    std::size_t lfs;
  };
  const Case cases[] = {{"", true, 0},        {"a\r\nb\r\n", true, 2}, {"\n", false, 0},
                        {"a\r", false, 0},    {"a\rb\n", false, 0},    {"\r\r\n", false, 0},
                        {"\r\n\r\n", true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    std::size_t lfs = 0;
    const std::string bytes = c.bytes;
    EXPECT_EQ(crLfPairsChecks()[0](bytes.data(), bytes.size(), lfs), c.paired);
    if (c.paired) {
      EXPECT_EQ(lfs, c.lfs);
    }
    expectSameAnswers(bytes);
  }
}

TEST(CrLfPairs, EveryWayAgreesWhereverAPairBreaks) {
  // Lines of 7 bytes and their CR LF: the pairs fall on every place of 16, 32 and 64 bytes. Runs
  // of up to 20,000 bytes sum their LF counts more than once.
  std::string run;
  while (run.size() < 20000) run += "abcdefg\r\n";
  for (std::size_t size : {std::size_t{0}, std::size_t{15}, std::size_t{16}, std::size_t{63},
                           std::size_t{64}, std::size_t{65}, std::size_t{8127}, std::size_t{8128},
                           std::size_t{8129}, std::size_t{16320}, run.size()}) {
    expectSameAnswers(run.substr(0, size));
  }
  for (std::size_t at = 0; at < 200; ++at) {
    for (const char out : {'\r', '\n', 'x'}) {
      std::string broken = run.substr(0, 300);
      broken[at] = out;
      expectSameAnswers(broken);
    }
  }
  // Empty lines only: every other byte a LF, the most a count can take before it is summed.
  std::string empty;
  while (empty.size() < 20000) empty += "\r\n";
  expectSameAnswers(empty);
  std::string longBroken = run;
  longBroken[run.size() - 100] = '\n';
  expectSameAnswers(longBroken);
  std::mt19937 random(5);
  for (int i = 0; i < 20000; ++i) {
    std::string bytes(random() % 200, 'a');
    for (char& c : bytes) {
      const unsigned r = random() % 16;
      c = r == 0 ? '\r' : r == 1 ? '\n' : 'a';
    }
    expectSameAnswers(bytes);
  }
}

}  // namespace
}  // namespace glim
