#pragma once

#include <cstdint>
#include <optional>

#include "config/config_record.h"

namespace glim {

// The message a run writes: in sequential order (retrievalMode 0) nextMessage, counted as 1
// when outside 1..messageCount; in random order a uniform draw from 1..messageCount that is
// never the one written last (nextMessage - 1, wrapping) when there are two or more.
// messageCount must be at least 1. Seeded from the clock unless a seed is given.
int chooseMessage(const ConfigRecord& record, std::optional<std::uint32_t> seed);

// The message after `number`: after `count` comes 1.
int messageAfter(int number, int count);

}  // namespace glim
