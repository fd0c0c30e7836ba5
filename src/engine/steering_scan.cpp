#include "engine/steering_scan.h"

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "engine/processor_features.h"

namespace splintra::engine {
namespace {

constexpr bool isSteering(std::uint8_t b) {
  return b == kNul || b == kLf || b == kCr || b == kCtrlZ;
}

const std::uint8_t* scanBytes(const std::uint8_t* p, const std::uint8_t* end) {
  while (p < end && !isSteering(*p)) ++p;
  return p;
}

// Eight bytes at a time: a word is looked at byte by byte only when one of its bytes lies
// below 1Bh (all four steering bytes do; of ordinary text only other control characters
// such as TAB).
const std::uint8_t* scanPortable(const std::uint8_t* p, const std::uint8_t* end) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  constexpr std::uint64_t kBelow = kOnes * (kCtrlZ + 1);
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if (((word - kBelow) & ~word & kHighs) != 0) {
      for (int i = 0; i < 8; ++i) {
        if (isSteering(p[i])) return p + i;
      }
    }
    p += 8;
  }
  return scanBytes(p, end);
}

#if defined(__SSE2__)
#define SPLINTRA_SSE2_SCAN 1

// Bytes at or below 1Ah (the four steering bytes and other control characters).
inline __m128i lowBytes(__m128i v) {
  const __m128i highest = _mm_set1_epi8(static_cast<char>(kCtrlZ));
  return _mm_cmpeq_epi8(_mm_min_epu8(v, highest), v);
}

inline unsigned steeringMask(__m128i v) {
  const __m128i hits =
      _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_setzero_si128()),
                                _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(kLf)))),
                   _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(kCr))),
                                _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(kCtrlZ)))));
  return static_cast<unsigned>(_mm_movemask_epi8(hits));
}

inline __m128i load16(const std::uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// Sixteen bytes at a time; long runs of ordinary text go 64 bytes per test. A block is
// compared with each steering byte only when it holds a byte at or below 1Ah.
const std::uint8_t* scanSse2(const std::uint8_t* p, const std::uint8_t* end) {
  while (end - p >= 16) {
    while (end - p >= 64) {
      const __m128i any =
          _mm_or_si128(_mm_or_si128(lowBytes(load16(p)), lowBytes(load16(p + 16))),
                       _mm_or_si128(lowBytes(load16(p + 32)), lowBytes(load16(p + 48))));
      if (_mm_movemask_epi8(any) != 0) break;
      p += 64;
    }
    for (int block = 0; block < 4 && end - p >= 16; ++block, p += 16) {
      const __m128i v = load16(p);
      if (_mm_movemask_epi8(lowBytes(v)) == 0) continue;
      if (const unsigned mask = steeringMask(v); mask != 0) return p + __builtin_ctz(mask);
    }
  }
  return scanBytes(p, end);
}
#endif

#if defined(SPLINTRA_SSE2_SCAN) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define SPLINTRA_AVX2_SCAN 1
#define SPLINTRA_AVX2 __attribute__((target("avx2"), always_inline)) inline

SPLINTRA_AVX2 __m256i lowBytes32(__m256i v) {
  const __m256i highest = _mm256_set1_epi8(static_cast<char>(kCtrlZ));
  return _mm256_cmpeq_epi8(_mm256_min_epu8(v, highest), v);
}

SPLINTRA_AVX2 unsigned steeringMask32(__m256i v) {
  const __m256i hits = _mm256_or_si256(
      _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_setzero_si256()),
                      _mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(kLf)))),
      _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(kCr))),
                      _mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(kCtrlZ)))));
  return static_cast<unsigned>(_mm256_movemask_epi8(hits));
}

SPLINTRA_AVX2 __m256i load32(const std::uint8_t* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// The same with 32-byte blocks, 128 bytes per test over long runs.
__attribute__((target("avx2"))) const std::uint8_t* scanAvx2(const std::uint8_t* p,
                                                             const std::uint8_t* end) {
  while (end - p >= 32) {
    while (end - p >= 128) {
      const __m256i any =
          _mm256_or_si256(_mm256_or_si256(lowBytes32(load32(p)), lowBytes32(load32(p + 32))),
                          _mm256_or_si256(lowBytes32(load32(p + 64)), lowBytes32(load32(p + 96))));
      if (_mm256_movemask_epi8(any) != 0) break;
      p += 128;
    }
    for (int block = 0; block < 4 && end - p >= 32; ++block, p += 32) {
      const __m256i v = load32(p);
      if (_mm256_movemask_epi8(lowBytes32(v)) == 0) continue;
      if (const unsigned mask = steeringMask32(v); mask != 0) return p + __builtin_ctz(mask);
    }
  }
  return scanSse2(p, end);
}

#define SPLINTRA_AVX512_SCAN 1
#define SPLINTRA_AVX512 __attribute__((target("avx512f,avx512bw")))

SPLINTRA_AVX512 inline __m512i load64(const std::uint8_t* at) {
  return _mm512_loadu_si512(at);
}

// The same with 64-byte blocks, 256 bytes per test over long runs: the bytewise minimum of
// four blocks is at or below 1Ah exactly when one of their bytes is.
SPLINTRA_AVX512 const std::uint8_t* scanAvx512(const std::uint8_t* p, const std::uint8_t* end) {
  const __m512i highest = _mm512_set1_epi8(static_cast<char>(kCtrlZ));
  const __m512i lf = _mm512_set1_epi8(static_cast<char>(kLf));
  const __m512i cr = _mm512_set1_epi8(static_cast<char>(kCr));
  while (end - p >= 64) {
    while (end - p >= 256) {
      const __m512i lowest = _mm512_min_epu8(_mm512_min_epu8(load64(p), load64(p + 64)),
                                             _mm512_min_epu8(load64(p + 128), load64(p + 192)));
      if (_mm512_cmple_epu8_mask(lowest, highest) != 0) break;
      p += 256;
    }
    for (int block = 0; block < 4 && end - p >= 64; ++block, p += 64) {
      const __m512i v = load64(p);
      if (_mm512_cmple_epu8_mask(v, highest) == 0) continue;
      const __mmask64 hits = _mm512_cmpeq_epi8_mask(v, _mm512_setzero_si512()) |
                             _mm512_cmpeq_epi8_mask(v, lf) | _mm512_cmpeq_epi8_mask(v, cr) |
                             _mm512_cmpeq_epi8_mask(v, highest);
      if (hits != 0) return p + __builtin_ctzll(hits);
    }
  }
  return scanAvx2(p, end);
}
#endif

// Eight bytes at a time up to a 64-byte boundary, then 64 bytes per test: a sparse input
// is mostly NULs, so this runs over whole pages.
const std::uint8_t* skipNuls(const std::uint8_t* p, const std::uint8_t* end) {
  while (p < end && (reinterpret_cast<std::uintptr_t>(p) & 7) != 0) {
    if (*p != 0) return p;
    ++p;
  }
  while (end - p >= 64) {
    std::uint64_t words[8];
    std::memcpy(words, p, sizeof words);
    if ((words[0] | words[1] | words[2] | words[3] | words[4] | words[5] | words[6] | words[7]) !=
        0)
      break;
    p += 64;
  }
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if (word != 0) break;
    p += 8;
  }
  while (p < end && *p == 0) ++p;
  return p;
}

}  // namespace

const std::uint8_t* skipNulRun(const std::uint8_t* p, const std::uint8_t* end) {
  return skipNuls(p, end);
}

ScanVariant widestScanVariant(const ProcessorFeatures& features) {
#if defined(SPLINTRA_AVX512_SCAN)
  if (features.avx512f && features.avx512bw) return ScanVariant::Avx512;
#endif
#if defined(SPLINTRA_AVX2_SCAN)
  if (features.avx2) return ScanVariant::Avx2;
#endif
  (void)features;
#if defined(SPLINTRA_SSE2_SCAN)
  return ScanVariant::Sse2;
#else
  return ScanVariant::Portable;
#endif
}

const std::uint8_t* findSteeringByte(const std::uint8_t* p, const std::uint8_t* end) {
  static const SteeringScanner scanner = steeringScanner(widestScanVariant(processorFeatures()));
  return scanner(p, end);
}

SteeringScanner steeringScanner(ScanVariant variant) {
  switch (variant) {
    case ScanVariant::Portable:
      return scanPortable;
    case ScanVariant::Sse2:
#if defined(SPLINTRA_SSE2_SCAN)
      return scanSse2;
#else
      return nullptr;
#endif
    case ScanVariant::Avx2:
#if defined(SPLINTRA_AVX2_SCAN)
      if (avx2Usable()) return scanAvx2;
#endif
      return nullptr;
    case ScanVariant::Avx512:
#if defined(SPLINTRA_AVX512_SCAN)
      if (avx512bwUsable()) return scanAvx512;
#endif
      return nullptr;
  }
  return nullptr;
}

}  // namespace splintra::engine
