#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace glim {

// The draw behind --sample and --seed, fixed here so that one seed makes one choice on every
// build, compiler and library: SplitMix64 (Steele, Lea and Flood 2014) from the seed, and a
// draw below n that takes values until one is below the largest multiple of n under 2^64 and
// gives its remainder by n, so that each of the n is equally likely.
class SampleDraw {
 public:
  explicit SampleDraw(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next();
  // 0 to n - 1; n must not be 0.
  std::uint64_t below(std::uint64_t n);

 private:
  std::uint64_t state_;
};

// Where one converted message waits: its separator line at `start`, its body from `body` up to
// `end`.
struct MessageRange {
  std::uint64_t start = 0;
  std::uint64_t body = 0;
  std::uint64_t end = 0;
};

// The messages an import keeps, offered one by one in file order. Without a sample, every
// message (the ranges of the first `limit` kept, the rest only counted, since they are refused
// anyway). With a sample of n, a uniform choice of n by reservoir sampling: the first n are
// kept, and each later one, offered as message i (counting from 0), takes the place of kept
// message j for a draw j below i + 1, when j is below n (Algorithm R). So no more than n ranges
// are ever held, however many messages come.
class KeptMessages {
 public:
  KeptMessages(std::optional<int> sample, std::uint64_t seed, int limit);

  void offer(const MessageRange& message);
  // How many were offered.
  int offered() const { return offered_; }
  // The kept ones, in file order.
  std::vector<MessageRange> inFileOrder() const;

 private:
  std::optional<int> sample_;
  SampleDraw draw_;
  int limit_;
  int offered_ = 0;
  std::vector<MessageRange> kept_;
};

}  // namespace glim
