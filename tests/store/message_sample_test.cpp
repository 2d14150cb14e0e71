#include "store/message_sample.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace glim {
namespace {

// SplitMix64's published first values for the seed 0: the draw is the same on every build.
TEST(SampleDraw, IsSplitMix64) {
  SampleDraw draw(0);
  EXPECT_EQ(draw.next(), 0xE220A8397B1DCDAFULL);
  EXPECT_EQ(draw.next(), 0x6E789E6AA1B965F4ULL);
  EXPECT_EQ(draw.next(), 0x06C45D188009454FULL);
}

TEST(SampleDraw, DrawsBelowItsBound) {
  SampleDraw draw(7);
  std::vector<int> seen(3);
  for (int i = 0; i < 3000; ++i) {
    const std::uint64_t value = draw.below(3);
    ASSERT_LT(value, 3u);
    ++seen[value];
  }
  for (int count : seen) EXPECT_NEAR(count, 1000, 100);
  // A bound just above half of 2^64 rejects almost half of the values, and still ends.
  SampleDraw wide(1);
  EXPECT_LT(wide.below((1ULL << 63) + 1), (1ULL << 63) + 1);
}

std::vector<std::uint64_t> chosen(int sample, int offered, std::uint64_t seed) {
  KeptMessages kept(sample, seed, 999);
  for (int i = 0; i < offered; ++i) {
    const auto at = static_cast<std::uint64_t>(i) * 10;
    kept.offer({at, at + 7, at + 10});
  }
  std::vector<std::uint64_t> starts;
  for (const MessageRange& m : kept.inFileOrder()) starts.push_back(m.start / 10);
  return starts;
}

TEST(KeptMessages, ASampleIsPinnedBySeedAndKeptInFileOrder) {
  // The one selection this seed makes, on any build.
  EXPECT_EQ(chosen(3, 10, 42), (std::vector<std::uint64_t>{4, 5, 7}));
  EXPECT_EQ(chosen(3, 10, 42), chosen(3, 10, 42));
  EXPECT_NE(chosen(3, 10, 42), chosen(3, 10, 43));
  // Fewer offered than asked for: all of them.
  EXPECT_EQ(chosen(5, 3, 1), (std::vector<std::uint64_t>{0, 1, 2}));
}

TEST(KeptMessages, EverySampleIsEquallyLikely) {
  // Two of four: six pairs, each about a sixth of the time.
  std::map<std::vector<std::uint64_t>, int> pairs;
  for (std::uint64_t seed = 0; seed < 6000; ++seed) ++pairs[chosen(2, 4, seed)];
  EXPECT_EQ(pairs.size(), 6u);
  for (const auto& [pair, count] : pairs) EXPECT_NEAR(count, 1000, 150);
}

TEST(KeptMessages, WithoutASampleKeepsEveryOneUpToTheLimit) {
  KeptMessages kept(std::nullopt, 0, 2);
  for (std::uint64_t i = 0; i < 5; ++i) kept.offer({i, i, i + 1});
  EXPECT_EQ(kept.offered(), 5);
  EXPECT_EQ(kept.inFileOrder().size(), 2u);
}

}  // namespace
}  // namespace glim
