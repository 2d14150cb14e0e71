/*
 * Produces a repeatable stream of pseudo-random numbers and uses it to thin offered message ranges
 * to a bounded set. The seed and the order of offers together fix the choice.
 */
#include "store/message_sample.h"

#include <algorithm>

namespace glim {

std::uint64_t SampleDraw::next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

std::uint64_t SampleDraw::below(std::uint64_t n) {
  // 2^64 mod n, computed without 2^64: values below it, counted from the top, are rejected.
  const std::uint64_t rejected = (0 - n) % n;
  for (;;) {
    const std::uint64_t value = next();
    // For n = 10, rejected is 6, so the top six values are drawn again; for a power of two it is 0
    // and the first value is taken.
    if (value <= UINT64_MAX - rejected) return value % n;
  }
}

KeptMessages::KeptMessages(std::optional<int> sample, std::uint64_t seed, int limit)
    : sample_(sample), draw_(seed), limit_(limit) {}

void KeptMessages::offer(const MessageRange& message) {
  const int index = offered_++;
  if (!sample_) {
    if (index < limit_) kept_.push_back(message);
    return;
  }
  if (index < *sample_) {
    kept_.push_back(message);
    return;
  }
  // With a sample of 3, the fifth message has index 4 and draws 0 to 4: 0 to 2 replace that slot,
  // 3 and 4 drop the message.
  const std::uint64_t slot = draw_.below(static_cast<std::uint64_t>(index) + 1);
  if (slot < static_cast<std::uint64_t>(*sample_)) kept_[static_cast<std::size_t>(slot)] = message;
}

std::vector<MessageRange> KeptMessages::inFileOrder() const {
  std::vector<MessageRange> ordered = kept_;
  // Replacements put later messages into earlier slots, so the order has to be restored by start.
  std::sort(ordered.begin(), ordered.end(),
            [](const MessageRange& a, const MessageRange& b) { return a.start < b.start; });
  return ordered;
}

}  // namespace glim
