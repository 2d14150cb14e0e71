/*
 * Picks which message a run writes and steps a message number round from the last to the first;
 * the record itself is left unchanged.
 */
#include "generator/message_choice.h"

#include <chrono>
#include <random>

namespace glim {

int messageAfter(int number, int count) { return number >= count ? 1 : number + 1; }

int chooseMessage(const ConfigRecord& record, std::optional<std::uint32_t> seed) {
  const int count = record.messageCount;
  const int next = record.nextMessage >= 1 && record.nextMessage <= count ? record.nextMessage : 1;
  // One message leaves nothing to draw: the range below would be 1..0.
  if (record.retrievalMode == 0 || count == 1) return next;
  const int last = next == 1 ? count : next - 1;
  std::mt19937 random(seed.value_or(
      static_cast<std::uint32_t>(std::chrono::system_clock::now().time_since_epoch().count())));
  // A draw among the count - 1 others, skipping over the last one.
  const int drawn = std::uniform_int_distribution<int>(1, count - 1)(random);
  // With count 5 and last 3, draws 1, 2, 3, 4 give 1, 2, 4, 5.
  return drawn >= last ? drawn + 1 : drawn;
}

}  // namespace glim
