#include "engine/plain_scan.h"

#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "engine/line_reader.h"
#include "engine/processor_features.h"

namespace splintra::engine {
namespace {

constexpr std::size_t kBlock = 64;

// The line ends and the bytes no plain line holds, of one block: bit i for byte i.
struct BlockBits {
  std::uint64_t lf = 0;
  std::uint64_t cr = 0;
  std::uint64_t other = 0;  // NUL and 1Ah
};

// The lowest `count` set bits of bits (count >= 1, and bits has that many): the place of the
// highest of them.
inline int placeOfSetBit(std::uint64_t bits, std::size_t count) {
  while (--count > 0) bits &= bits - 1;
  return __builtin_ctzll(bits);
}

// The scan itself, over the blocks as Block finds their bits:
//   Block::anyLow(p): whether one of the 64 bytes from p is at or below 1Ah (every steering
//   byte is; of ordinary text only other control characters such as TAB);
//   Block::anyLow4(p): the same for the 256 bytes from p;
//   Block::bits(p): their BlockBits.
// From the block at `at`, the first that holds a steering byte: the lines all end in a lone
// LF (kLf) or all in CR LF.
template <class Block, bool kLf>
inline __attribute__((always_inline)) PlainRun scanRun(const std::uint8_t* begin, std::size_t size,
                                                       std::size_t at, std::size_t most,
                                                       std::size_t enough) {
  std::size_t lineStart = 0;  // where the line after those taken begins
  std::size_t left = most;    // the lines the run may still take
  std::uint64_t carryCr = 0;  // 1: the block before ends in a CR, whose LF must come first
  const std::size_t last = size - kBlock;  // the last block that lies whole before the end
  for (; at <= last; at += kBlock) {
    // The line not yet ended, as far as it reaches before this block.
    const std::size_t span = at - lineStart;
    // A line that has reached beyond the longest a line may be is not plain.
    if (span > kMaxLineLength + 2) break;
    const std::uint8_t* p = begin + at;
    if (!Block::anyLow(p)) {
      if (carryCr != 0) break;  // a CR with no LF after it
      // Within a long line, four blocks at a time while none holds a byte at or below 1Ah.
      while (span >= 2 * kBlock && last - at >= 4 * kBlock && !Block::anyLow4(p + kBlock)) {
        at += 4 * kBlock;
        p += 4 * kBlock;
      }
      continue;
    }
    const BlockBits b = Block::bits(p);
    // The first byte that a plain line of the run does not hold: NUL or 1Ah; under lone LFs
    // any CR; under CR LF an LF without its CR, or the byte after a CR that is not an LF (a
    // CR last in the block waits for the next block).
    const std::uint64_t bad = kLf ? b.other | b.cr : b.other | (b.lf ^ ((b.cr << 1) | carryCr));
    carryCr = b.cr >> 63;
    std::uint64_t good = b.lf;  // the line ends before that byte
    if (bad != 0) good &= (std::uint64_t{1} << __builtin_ctzll(bad)) - 1;
    if (good != 0) {
      // Only the first line that ends here may be long: the others began in this block.
      if (span > kMaxLineLength - kBlock) {
        const std::size_t firstEnd = at + static_cast<std::size_t>(__builtin_ctzll(good));
        if (firstEnd - lineStart - (kLf ? 0 : 1) > kMaxLineLength) break;
      }
      const auto count = static_cast<std::size_t>(__builtin_popcountll(good));
      if (count >= left) {
        lineStart = at + static_cast<std::size_t>(placeOfSetBit(good, left)) + 1;
        left = 0;
        break;
      }
      left -= count;
      lineStart = at + kBlock - static_cast<std::size_t>(__builtin_clzll(good));
      if (lineStart >= enough) break;
    }
    if (bad != 0) break;
  }
  PlainRun run;
  run.lines = most - left;
  run.bytes = lineStart;
  run.lf = kLf;
  return run;
}

template <class Block>
inline __attribute__((always_inline)) PlainRun scanBlocks(const std::uint8_t* begin,
                                                          const std::uint8_t* end, bool lfEnds,
                                                          std::size_t most, std::size_t enough) {
  if (most == 0 || enough == 0 || end - begin < static_cast<std::ptrdiff_t>(kBlock)) return {};
  const auto size = static_cast<std::size_t>(end - begin);
  // The first line end tells how the run's lines end.
  for (std::size_t at = 0; at <= size - kBlock && at <= kMaxLineLength + 2; at += kBlock) {
    if (!Block::anyLow(begin + at)) continue;
    const BlockBits b = Block::bits(begin + at);
    const std::uint64_t ends = b.lf | b.cr | b.other;
    if (ends == 0) continue;
    if (lfEnds && (b.lf & ends & (0 - ends)) != 0)
      return scanRun<Block, true>(begin, size, at, most, enough);
    return scanRun<Block, false>(begin, size, at, most, enough);
  }
  return {};
}

// One byte at a time, eight bytes per test while none lies at or below 1Ah.
struct PortableBlock {
  static bool anyLow(const std::uint8_t* p) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    constexpr std::uint64_t kBelow = kOnes * (kCtrlZ + 1);
    std::uint64_t any = 0;
    for (int w = 0; w < 8; ++w) {
      std::uint64_t word;
      std::memcpy(&word, p + 8 * w, sizeof word);
      any |= (word - kBelow) & ~word & kHighs;
    }
    return any != 0;
  }
  static bool anyLow4(const std::uint8_t* p) {
    return anyLow(p) || anyLow(p + 64) || anyLow(p + 128) || anyLow(p + 192);
  }
  static BlockBits bits(const std::uint8_t* p) {
    BlockBits b;
    for (int i = 0; i < 64; ++i) {
      const std::uint64_t bit = std::uint64_t{1} << i;
      switch (p[i]) {
        case kLf:
          b.lf |= bit;
          break;
        case kCr:
          b.cr |= bit;
          break;
        case kNul:
        case kCtrlZ:
          b.other |= bit;
          break;
        default:
          break;
      }
    }
    return b;
  }
};

PlainRun scanPortable(const std::uint8_t* begin, const std::uint8_t* end, bool lfEnds,
                      std::size_t most, std::size_t enough) {
  return scanBlocks<PortableBlock>(begin, end, lfEnds, most, enough);
}

#if defined(__SSE2__)
#define SPLINTRA_SSE2_PLAIN 1

inline __m128i load16(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline std::uint64_t equal16x4(const std::uint8_t* p, std::uint8_t c) {
  const __m128i v = _mm_set1_epi8(static_cast<char>(c));
  std::uint64_t bits = 0;
  for (int q = 0; q < 4; ++q) {
    const auto mask =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(load16(p + 16 * q), v)));
    bits |= std::uint64_t{mask} << (16 * q);
  }
  return bits;
}

inline __m128i lowest16(const std::uint8_t* p) {
  return _mm_min_epu8(_mm_min_epu8(load16(p), load16(p + 16)),
                      _mm_min_epu8(load16(p + 32), load16(p + 48)));
}

inline bool anyLow16(__m128i lowest) {
  const __m128i top = _mm_set1_epi8(static_cast<char>(kCtrlZ));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(lowest, top), lowest)) != 0;
}

struct Sse2Block {
  static bool anyLow(const std::uint8_t* p) { return anyLow16(lowest16(p)); }
  static bool anyLow4(const std::uint8_t* p) {
    return anyLow16(_mm_min_epu8(_mm_min_epu8(lowest16(p), lowest16(p + 64)),
                                 _mm_min_epu8(lowest16(p + 128), lowest16(p + 192))));
  }
  static BlockBits bits(const std::uint8_t* p) {
    return {equal16x4(p, kLf), equal16x4(p, kCr), equal16x4(p, kNul) | equal16x4(p, kCtrlZ)};
  }
};

PlainRun scanSse2(const std::uint8_t* begin, const std::uint8_t* end, bool lfEnds, std::size_t most,
                  std::size_t enough) {
  return scanBlocks<Sse2Block>(begin, end, lfEnds, most, enough);
}
#endif

#if defined(SPLINTRA_SSE2_PLAIN) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define SPLINTRA_AVX2_PLAIN 1
// Not always_inline: the scan is generic code, into which only a function of the same target
// inlines these; the AVX2 scan takes everything in (flatten).
#define SPLINTRA_AVX2 __attribute__((target("avx2")))

struct Avx2Block {
  SPLINTRA_AVX2 static __m256i load32(const std::uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  SPLINTRA_AVX2 static std::uint64_t equal(const std::uint8_t* p, std::uint8_t c) {
    const __m256i v = _mm256_set1_epi8(static_cast<char>(c));
    const auto lo =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(load32(p), v)));
    const auto hi =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(load32(p + 32), v)));
    return std::uint64_t{hi} << 32 | lo;
  }
  SPLINTRA_AVX2 static bool anyLow32(__m256i lowest) {
    const __m256i top = _mm256_set1_epi8(static_cast<char>(kCtrlZ));
    const __m256i low = _mm256_cmpeq_epi8(_mm256_min_epu8(lowest, top), lowest);
    return _mm256_testz_si256(low, low) == 0;
  }
  SPLINTRA_AVX2 static __m256i lowest32(const std::uint8_t* p) {
    return _mm256_min_epu8(load32(p), load32(p + 32));
  }
  SPLINTRA_AVX2 static bool anyLow(const std::uint8_t* p) { return anyLow32(lowest32(p)); }
  SPLINTRA_AVX2 static bool anyLow4(const std::uint8_t* p) {
    return anyLow32(_mm256_min_epu8(_mm256_min_epu8(lowest32(p), lowest32(p + 64)),
                                    _mm256_min_epu8(lowest32(p + 128), lowest32(p + 192))));
  }
  SPLINTRA_AVX2 static BlockBits bits(const std::uint8_t* p) {
    const __m256i a = load32(p);
    const __m256i b = load32(p + 32);
    const __m256i nul = _mm256_setzero_si256();
    const __m256i z = _mm256_set1_epi8(static_cast<char>(kCtrlZ));
    const __m256i otherA = _mm256_or_si256(_mm256_cmpeq_epi8(a, nul), _mm256_cmpeq_epi8(a, z));
    const __m256i otherB = _mm256_or_si256(_mm256_cmpeq_epi8(b, nul), _mm256_cmpeq_epi8(b, z));
    const auto otherLo = static_cast<std::uint32_t>(_mm256_movemask_epi8(otherA));
    const auto otherHi = static_cast<std::uint32_t>(_mm256_movemask_epi8(otherB));
    return {equal(p, kLf), equal(p, kCr), std::uint64_t{otherHi} << 32 | otherLo};
  }
};

__attribute__((target("avx2"), flatten)) PlainRun scanAvx2(const std::uint8_t* begin,
                                                           const std::uint8_t* end, bool lfEnds,
                                                           std::size_t most, std::size_t enough) {
  return scanBlocks<Avx2Block>(begin, end, lfEnds, most, enough);
}
#endif

}  // namespace

PlainRun findPlainLines(const std::uint8_t* begin, const std::uint8_t* end, bool lfEnds,
                        std::size_t most, std::size_t enough) {
  static const PlainLineScanner scanner = [] {
    const ScanVariant variant = widestScanVariant(processorFeatures());
    const PlainLineScanner widest = plainLineScanner(variant);
    return widest != nullptr ? widest : plainLineScanner(ScanVariant::Portable);
  }();
  return scanner(begin, end, lfEnds, most, enough);
}

PlainLineScanner plainLineScanner(ScanVariant variant) {
  switch (variant) {
    case ScanVariant::Portable:
      return scanPortable;
    case ScanVariant::Sse2:
#if defined(SPLINTRA_SSE2_PLAIN)
      return scanSse2;
#else
      return nullptr;
#endif
    case ScanVariant::Avx2:
    case ScanVariant::Avx512:  // 64 bytes are two of the wider variant's blocks
#if defined(SPLINTRA_AVX2_PLAIN)
      if (avx2Usable()) return scanAvx2;
#endif
      return nullptr;
  }
  return nullptr;
}

}  // namespace splintra::engine
