#include "files/crlf_pairs.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// AVX2 is chosen when the program runs, as Debian's amd64 build may assume SSE2 only.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define GLIM_CRLF_AVX2 1
#include <immintrin.h>
#endif

namespace glim {
namespace {

// From bytes[i] on, one at a time; `previousCr` tells whether the byte before bytes[i] is a CR.
bool bytewisePairs(const char* bytes, std::size_t i, std::size_t size, std::uint64_t previousCr,
                   std::size_t& lfs) {
  for (; i < size; ++i) {
    const bool isLf = bytes[i] == '\n';
    if (isLf != (previousCr != 0)) return false;
    lfs += isLf;
    previousCr = bytes[i] == '\r';
  }
  return previousCr == 0;
}

bool bytewise(const char* bytes, std::size_t size, std::size_t& lfs) {
  lfs = 0;
  return bytewisePairs(bytes, 0, size, 0, lfs);
}

#if defined(__SSE2__)
bool sse2(const char* bytes, std::size_t size, std::size_t& lfs) {
  lfs = 0;
  std::size_t i = 0;
  std::uint64_t previousCr = 0;
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  while (i + 16 <= size) {
    // The LFs are counted byte-wise (a match is -1) for up to 255 chunks, then summed.
    __m128i counts = _mm_setzero_si128();
    for (int chunks = 0; chunks < 255 && i + 16 <= size; ++chunks, i += 16) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
      const __m128i lfBytes = _mm_cmpeq_epi8(chunk, lf);
      const unsigned crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, cr)));
      const unsigned lfsHere = static_cast<unsigned>(_mm_movemask_epi8(lfBytes));
      if (lfsHere != (((crs << 1) | previousCr) & 0xFFFFu)) return false;
      previousCr = crs >> 15;
      counts = _mm_sub_epi8(counts, lfBytes);
    }
    const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    lfs += static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
           static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
  }
  return bytewisePairs(bytes, i, size, previousCr, lfs);
}
#endif

#if defined(GLIM_CRLF_AVX2)
// The CRs or LFs among 32 bytes, one bit each.
__attribute__((target("avx2"))) std::uint64_t bitsOf(__m256i matches) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(matches));
}

__attribute__((target("avx2"))) bool avx2(const char* bytes, std::size_t size, std::size_t& lfs) {
  lfs = 0;
  std::size_t i = 0;
  std::uint64_t previousCr = 0;
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i lf = _mm256_set1_epi8('\n');
  while (i + 64 <= size) {
    // Each byte of `counts` gains at most 2 a block of 64 bytes: summed after 127 blocks.
    __m256i counts = _mm256_setzero_si256();
    for (int blocks = 0; blocks < 127 && i + 64 <= size; ++blocks, i += 64) {
      const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
      const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i + 32));
      const __m256i lowLfs = _mm256_cmpeq_epi8(low, lf);
      const __m256i highLfs = _mm256_cmpeq_epi8(high, lf);
      const std::uint64_t crs =
          bitsOf(_mm256_cmpeq_epi8(low, cr)) | (bitsOf(_mm256_cmpeq_epi8(high, cr)) << 32);
      const std::uint64_t lfsHere = bitsOf(lowLfs) | (bitsOf(highLfs) << 32);
      if (lfsHere != ((crs << 1) | previousCr)) return false;
      previousCr = crs >> 63;
      counts = _mm256_sub_epi8(counts, _mm256_add_epi8(lowLfs, highLfs));
    }
    const __m256i sums = _mm256_sad_epu8(counts, _mm256_setzero_si256());
    lfs += static_cast<std::size_t>(_mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) +
                                    _mm256_extract_epi64(sums, 2) + _mm256_extract_epi64(sums, 3));
  }
  return bytewisePairs(bytes, i, size, previousCr, lfs);
}

bool machineHasAvx2() { return __builtin_cpu_supports("avx2"); }
#endif

}  // namespace

bool onlyCrLfPairs(const char* bytes, std::size_t size, std::size_t& lfs) {
#if defined(GLIM_CRLF_AVX2)
  static const bool hasAvx2 = machineHasAvx2();
  if (hasAvx2) return avx2(bytes, size, lfs);
#endif
#if defined(__SSE2__)
  return sse2(bytes, size, lfs);
#else
  return bytewise(bytes, size, lfs);
#endif
}

std::vector<CrLfPairsCheck> crLfPairsChecks() {
  std::vector<CrLfPairsCheck> checks{bytewise};
#if defined(__SSE2__)
  checks.push_back(sse2);
#endif
#if defined(GLIM_CRLF_AVX2)
  if (machineHasAvx2()) checks.push_back(avx2);
#endif
  return checks;
}

}  // namespace glim
