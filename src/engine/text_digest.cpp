/*
 * Computes a 64-bit digest of a byte stream that arrives in pieces of varying size. Adding gathers
 * bytes in pending_ until a block is full and digests further whole blocks straight from the
 * caller's memory; a block is mixed stripe by stripe into eight running lanes and ends with a
 * scramble. Taking the value works on a copy of the lanes, brings in the unfinished block and
 * folds lanes and total length into one number. The portable, AVX2 and AVX-512 routines are
 * reached through function pointers picked at construction and must agree bit for bit, so a change
 * to the arithmetic of one belongs in the others too.
 */
#include "engine/text_digest.h"

#include <algorithm>
#include <cstring>

#include "engine/processor_features.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define SPLINTRA_DIGEST_AVX2 1
#endif

namespace splintra::engine {
namespace {

constexpr std::size_t kStripe = 64;
constexpr std::size_t kStripes = TextDigest::kBlock / kStripe;
// Has to fit in 32 bits: the vector variants multiply by it with an instruction that reads only
// the low half of each 64-bit lane.
constexpr std::uint64_t kPrime32 = 0x9E3779B1U;
constexpr std::uint64_t kPrime64 = 0x9E3779B97F4A7C15ULL;

// Keys: stripe s of a block uses keys s .. s + 7, so every stripe and every lane of a block
// is weighed with keys of its own; the last eight scramble the lanes after each block.
struct Keys {
  // With 16 stripes this is 31 keys: stripe 15 reaches keys 15 to 22, and the scramble takes 23 to
  // 30.
  std::uint64_t k[kStripes + 7 + 8];
};

// Runs at compile time, so the table costs nothing at start. The digests depend on these keys, so
// any change here changes every digest.
constexpr Keys makeKeys() {
  Keys keys{};
  std::uint64_t x = 0x243F6A8885A308D3ULL;
  for (std::uint64_t& key : keys.k) {
    x += kPrime64;  // one step of a well-spread sequence per key
    std::uint64_t z = x;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    key = z ^ (z >> 31);
  }
  return keys;
}

constexpr Keys kKeys = makeKeys();
constexpr const std::uint64_t* kScrambleKeys = kKeys.k + kStripes + 7;

// Goes through memcpy because p may have any alignment.
std::uint64_t load64(const unsigned char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void stripePortable(std::uint64_t* lanes, const unsigned char* p, const std::uint64_t* keys) {
  for (int i = 0; i < 8; ++i) {
    const std::uint64_t x = load64(p + 8 * i);
    const std::uint64_t d = x ^ keys[i];
    // The input word is also added, unmultiplied, to the neighbouring lane (0 with 1, 2 with 3 and
    // so on). When one half of d is zero the product is zero whatever the other half holds, and
    // this sum still carries the word.
    lanes[i ^ 1] += x;
    // Both factors are below 2^32, so the product fits in 64 bits; only the addition to the lane
    // wraps. For d = 0x0000000300000002 it adds 2 * 3 = 6.
    lanes[i] += (d & 0xFFFFFFFFU) * (d >> 32);
  }
}

// Makes the order of blocks count: stripes are only added to the lanes, with the same keys in each
// block, so without this step two blocks could trade places unnoticed. The shift-xor, the key and
// the odd multiplier can each be undone, so no lane state is lost.
void scramblePortable(std::uint64_t* lanes) {
  for (int i = 0; i < 8; ++i) {
    std::uint64_t a = lanes[i];
    a ^= a >> 47;
    a ^= kScrambleKeys[i];
    lanes[i] = a * kPrime32;
  }
}

// Whole stripes of an unfinished block, the first weighed with keys first .. first + 7.
void stripesPortable(std::uint64_t* lanes, const unsigned char* p, std::size_t stripes,
                     std::size_t first) {
  for (std::size_t s = 0; s < stripes; ++s) {
    stripePortable(lanes, p + s * kStripe, kKeys.k + first + s);
  }
}

void blocksPortable(std::uint64_t* lanes, const unsigned char* p, std::size_t blocks,
                    unsigned char* copy) {
  if (copy != nullptr) std::memcpy(copy, p, blocks * TextDigest::kBlock);
  for (; blocks > 0; --blocks, p += TextDigest::kBlock) {
    for (std::size_t s = 0; s < kStripes; ++s) stripePortable(lanes, p + s * kStripe, kKeys.k + s);
    scramblePortable(lanes);
  }
}

#if defined(SPLINTRA_DIGEST_AVX2)
// The helpers are compiled for AVX2 while the rest of the build need not be, and so can be inlined
// only into functions with that target.
#define SPLINTRA_AVX2 __attribute__((target("avx2"), always_inline)) inline

// Handles four lanes. The neighbour swap stays within pairs, so lanes 0 to 3 and 4 to 7 never
// exchange anything and can run in separate registers.
SPLINTRA_AVX2 __m256i stripeHalf(__m256i lanes, const unsigned char* p, const std::uint64_t* keys) {
  const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i d = _mm256_xor_si256(x, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(keys)));
  const __m256i product = _mm256_mul_epu32(d, _mm256_srli_epi64(d, 32));
  // Lane i takes the bytes of lane i ^ 1: the 64-bit halves of each 128-bit part swapped.
  const __m256i swapped = _mm256_shuffle_epi32(x, _MM_SHUFFLE(1, 0, 3, 2));
  return _mm256_add_epi64(lanes, _mm256_add_epi64(product, swapped));
}

SPLINTRA_AVX2 __m256i scrambleHalf(__m256i lanes, const std::uint64_t* keys) {
  __m256i a = _mm256_xor_si256(lanes, _mm256_srli_epi64(lanes, 47));
  a = _mm256_xor_si256(a, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(keys)));
  const __m256i prime = _mm256_set1_epi64x(static_cast<long long>(kPrime32));
  // There is no 64-bit multiplication in AVX2, so the product modulo 2^64 is put together from two
  // 32-bit ones: the low half's product plus the high half's shifted up by 32, whose overflow
  // falls away as it does in the portable code.
  const __m256i low = _mm256_mul_epu32(a, prime);
  const __m256i high = _mm256_mul_epu32(_mm256_srli_epi64(a, 32), prime);
  return _mm256_add_epi64(low, _mm256_slli_epi64(high, 32));
}

// Keeps the lanes in two registers over all blocks and writes them back once at the end. May be
// called only where the processor has AVX2, which the choice of variant sees to.
__attribute__((target("avx2"))) void blocksAvx2(std::uint64_t* lanes, const unsigned char* p,
                                                std::size_t blocks, unsigned char* copy) {
  __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes));
  __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes + 4));
  for (; blocks > 0; --blocks, p += TextDigest::kBlock) {
    for (std::size_t s = 0; s < kStripes; ++s) {
      const unsigned char* at = p + s * kStripe;
      if (copy != nullptr) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(copy),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(copy + 32),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32)));
        // The copy moves on by itself, stripe by stripe, while p moves by whole blocks.
        copy += kStripe;
      }
      low = stripeHalf(low, at, kKeys.k + s);
      high = stripeHalf(high, at + 32, kKeys.k + s + 4);
    }
    low = scrambleHalf(low, kScrambleKeys);
    high = scrambleHalf(high, kScrambleKeys + 4);
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), low);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes + 4), high);
}
__attribute__((target("avx2"))) void stripesAvx2(std::uint64_t* lanes, const unsigned char* p,
                                                 std::size_t stripes, std::size_t first) {
  __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes));
  __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes + 4));
  for (std::size_t s = 0; s < stripes; ++s) {
    low = stripeHalf(low, p + s * kStripe, kKeys.k + first + s);
    high = stripeHalf(high, p + s * kStripe + 32, kKeys.k + first + s + 4);
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), low);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes + 4), high);
}

// The same with all eight lanes in one register. (The compiler's own header of these
// functions trips its warning of values that may be used uninitialised.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
__attribute__((target("avx512f"))) void blocksAvx512(std::uint64_t* lanes, const unsigned char* p,
                                                     std::size_t blocks, unsigned char* copy) {
  __m512i all = _mm512_loadu_si512(lanes);
  const __m512i prime = _mm512_set1_epi64(static_cast<long long>(kPrime32));
  const __m512i scramble = _mm512_loadu_si512(kScrambleKeys);
  for (; blocks > 0; --blocks, p += TextDigest::kBlock) {
    for (std::size_t s = 0; s < kStripes; ++s) {
      const __m512i x = _mm512_loadu_si512(p + s * kStripe);
      if (copy != nullptr) {
        _mm512_storeu_si512(copy, x);
        copy += kStripe;
      }
      const __m512i d = _mm512_xor_si512(x, _mm512_loadu_si512(kKeys.k + s));
      const __m512i product = _mm512_mul_epu32(d, _mm512_srli_epi64(d, 32));
      // Swaps the 64-bit halves of each 128-bit part, the same exchange of lanes i and i ^ 1 as in
      // the other variants.
      const __m512i swapped = _mm512_shuffle_epi32(x, _MM_PERM_BADC);
      all = _mm512_add_epi64(all, _mm512_add_epi64(product, swapped));
    }
    __m512i a = _mm512_xor_si512(all, _mm512_srli_epi64(all, 47));
    a = _mm512_xor_si512(a, scramble);
    // Built from 32-bit products as in the AVX2 variant, since a direct 64-bit multiplication
    // would need more than the avx512f this function is compiled for.
    const __m512i low = _mm512_mul_epu32(a, prime);
    const __m512i high = _mm512_mul_epu32(_mm512_srli_epi64(a, 32), prime);
    all = _mm512_add_epi64(low, _mm512_slli_epi64(high, 32));
  }
  _mm512_storeu_si512(lanes, all);
}
__attribute__((target("avx512f"))) void stripesAvx512(std::uint64_t* lanes, const unsigned char* p,
                                                      std::size_t stripes, std::size_t first) {
  __m512i all = _mm512_loadu_si512(lanes);
  for (std::size_t s = 0; s < stripes; ++s) {
    const __m512i x = _mm512_loadu_si512(p + s * kStripe);
    const __m512i d = _mm512_xor_si512(x, _mm512_loadu_si512(kKeys.k + first + s));
    const __m512i product = _mm512_mul_epu32(d, _mm512_srli_epi64(d, 32));
    const __m512i swapped = _mm512_shuffle_epi32(x, _MM_PERM_BADC);
    all = _mm512_add_epi64(all, _mm512_add_epi64(product, swapped));
  }
  _mm512_storeu_si512(lanes, all);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

using Stripes = void (*)(std::uint64_t*, const unsigned char*, std::size_t, std::size_t);
using Blocks = void (*)(std::uint64_t*, const unsigned char*, std::size_t, unsigned char*);

}  // namespace

// One way through the text: whole blocks, and the stripes of an unfinished one.
struct TextDigest::Variant {
  DigestVariant name;
  // Takes whole blocks, scrambling after each, and copies them to the last argument unless that is
  // null.
  Blocks blocks;
  // Does not scramble. The last argument is the place of the first stripe in its block; that place
  // plus the number of stripes must not exceed 16, or the keys would run into those of the
  // scramble.
  Stripes stripes;
};

namespace {

constexpr TextDigest::Variant kPortable{DigestVariant::Portable, blocksPortable, stripesPortable};
#if defined(SPLINTRA_DIGEST_AVX2)
constexpr TextDigest::Variant kAvx2{DigestVariant::Avx2, blocksAvx2, stripesAvx2};
constexpr TextDigest::Variant kAvx512{DigestVariant::Avx512, blocksAvx512, stripesAvx512};
#endif

const TextDigest::Variant* variantFor(const ProcessorFeatures& features) {
  switch (widestDigestVariant(features)) {
#if defined(SPLINTRA_DIGEST_AVX2)
    case DigestVariant::Avx512:
      return &kAvx512;
    case DigestVariant::Avx2:
      return &kAvx2;
#endif
    default:
      return &kPortable;
  }
}

// This processor's, chosen once.
const TextDigest::Variant* widestVariant() {
  static const TextDigest::Variant* const chosen = [] {
#if defined(SPLINTRA_DIGEST_AVX2) && !defined(SPLINTRA_HAVE_LIBC_CPU_FEATURES)
    __builtin_cpu_init();  // may run before the library's own initialisation
#endif
    return variantFor(processorFeatures());
  }();
  return chosen;
}

// Each step can be undone, so different inputs give different outputs; zero stays zero.
std::uint64_t mix(std::uint64_t z) {
  z = (z ^ (z >> 33)) * 0xFF51AFD7ED558CCDULL;
  z = (z ^ (z >> 33)) * 0xC4CEB9FE1A85EC53ULL;
  return z ^ (z >> 33);
}

}  // namespace

DigestVariant widestDigestVariant(const ProcessorFeatures& features) {
#if defined(SPLINTRA_DIGEST_AVX2)
  // The AVX-512 routines use avx512f instructions alone, so no other feature is asked for.
  if (features.avx512f) return DigestVariant::Avx512;
  if (features.avx2) return DigestVariant::Avx2;
#else
  (void)features;
#endif
  return DigestVariant::Portable;
}

TextDigest::TextDigest() : variant_(widestVariant()) {
  reset();
}

// The features are not compared with the processor here, so they must not claim more than it has.
TextDigest::TextDigest(const ProcessorFeatures& features) : variant_(variantFor(features)) {
  reset();
}

DigestVariant TextDigest::variant() const {
  return variant_->name;
}

void TextDigest::reset() {
  // The lanes start from keyed values rather than zero. pending_ needs no clearing, as only its
  // first pendingSize_ bytes are ever read.
  for (int i = 0; i < 8; ++i) lanes_[i] = kKeys.k[i] ^ kPrime64;
  pendingSize_ = 0;
  total_ = 0;
}

void TextDigest::add(const void* bytes, std::size_t count) {
  addCopying(bytes, count, nullptr);
}

void TextDigest::addCopying(const void* bytes, std::size_t count, void* copy) {
  // Nothing to take: an empty text may come without any bytes behind it (a null pointer),
  // which no copy may be handed.
  if (count == 0) return;
  const auto* p = static_cast<const unsigned char*>(bytes);
  auto* to = static_cast<unsigned char*>(copy);
  total_ += count;
  if (pendingSize_ > 0) {
    // Fills the block begun earlier first. With 1000 bytes pending and 100 coming, 24 complete the
    // block and the other 76 go on to the steps below.
    const std::size_t take = std::min(count, kBlock - pendingSize_);
    std::memcpy(pending_ + pendingSize_, p, take);
    if (to != nullptr) {
      std::memcpy(to, p, take);
      to += take;
    }
    pendingSize_ += take;
    p += take;
    count -= take;
    if (pendingSize_ < kBlock) return;
    // No copy is asked for, because the bytes of this block were copied as they arrived.
    variant_->blocks(lanes_, pending_, 1, nullptr);
    pendingSize_ = 0;
  }
  if (count >= kBlock) {
    const std::size_t blocks = count / kBlock;
    // Whole blocks skip pending_: of 5000 bytes with nothing pending, 4096 are digested in place
    // and 904 are kept.
    variant_->blocks(lanes_, p, blocks, to);
    p += blocks * kBlock;
    count -= blocks * kBlock;
    if (to != nullptr) to += blocks * kBlock;
  }
  // Nothing is pending at this point, so the rest goes to the front of pending_. It is shorter
  // than a block, which keeps pendingSize_ below kBlock between calls, as value() relies on.
  if (count > 0) {
    std::memcpy(pending_, p, count);
    if (to != nullptr) std::memcpy(to, p, count);
    pendingSize_ = count;
  }
}

std::uint64_t TextDigest::value() const {
  // Working on a copy leaves the running state untouched, so adding can go on afterwards.
  std::uint64_t lanes[8];
  std::memcpy(lanes, lanes_, sizeof lanes);
  // The bytes of an unfinished block: its whole stripes, then the rest padded with zeros
  // (the total length, mixed in below, tells padding from zeros that were added).
  unsigned char tail[kStripe] = {};
  // With 904 bytes pending, 14 whole stripes cover 896 and the last 8 bytes go into the padded
  // stripe, weighed with the keys of place 14.
  const std::size_t whole = pendingSize_ / kStripe;
  variant_->stripes(lanes, pending_, whole, 0);
  if (const std::size_t rest = pendingSize_ - whole * kStripe; rest > 0) {
    // Copied as a range, which the checked build leaves an ordinary copy: a checked memcpy
    // is one more C library function to bind, and a page of it to fault in, at every start.
    std::copy_n(pending_ + whole * kStripe, rest, tail);
    variant_->stripes(lanes, tail, 1, whole);
  }
  std::uint64_t h = mix(total_ * kPrime64);
  // Each lane goes through the mix together with the result so far, so the lanes' order counts as
  // well as their values.
  for (int i = 0; i < 8; ++i) h = mix(h ^ lanes[i] ^ kScrambleKeys[i]) + lanes[i];
  return mix(h);
}

}  // namespace splintra::engine
