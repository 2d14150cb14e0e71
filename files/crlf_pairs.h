#pragma once

#include <cstddef>
#include <vector>

namespace glim {

// Whether every CR among the `size` bytes is followed by a LF and every LF follows a CR (a LF at
// the start follows none), as in a DOS text; `lfs` then counts the LFs. It takes the fastest way
// that this machine runs: 32 bytes at a time with AVX2, else 16 with SSE2, else one.
bool onlyCrLfPairs(const char* bytes, std::size_t size, std::size_t& lfs);

// Every way of it that this build and machine can take, the byte-wise one first, so that the
// tests hold each to the same answers.
using CrLfPairsCheck = bool (*)(const char* bytes, std::size_t size, std::size_t& lfs);
std::vector<CrLfPairsCheck> crLfPairsChecks();

}  // namespace glim
