#include "engine/steering_scan.h"

#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <set>
#include <vector>

#include "engine/processor_features.h"

namespace splintra::engine {
namespace {

const std::uint8_t* plainScan(const std::uint8_t* p, const std::uint8_t* end) {
  while (p < end && *p != 0x00 && *p != 0x0A && *p != 0x0D && *p != 0x1A) ++p;
  return p;
}

const char* nameOf(ScanVariant variant) {
  switch (variant) {
    case ScanVariant::Portable:
      return "portable";
    case ScanVariant::Sse2:
      return "SSE2";
    case ScanVariant::Avx2:
      return "AVX2";
    case ScanVariant::Avx512:
      return "AVX-512";
  }
  return "?";
}

// Every variant this machine runs (this processor's features, and the same with the wider
// ones taken away in turn, and the portable one), on buffers of many lengths and start offsets,
// with up to two steering bytes (placed anywhere, or none) among ordinary bytes that include the
// near misses: other control characters, 1Bh, and bytes with the high bit set.
TEST(SteeringScan, EveryVariantFindsTheFirstSteeringByte) {
  std::mt19937 random(7);
  const std::uint8_t steering[] = {0x00, 0x0A, 0x0D, 0x1A};
  const std::uint8_t printable[] = {'a', 'Z', ' ', 0x7F, 0x80, 0x8A, 0x8D, 0x9A, 0xFF, 0x1B};
  const std::uint8_t nearMisses[] = {0x01, 0x09, 0x0B, 0x0C, 0x0E, 0x19};
  const ProcessorFeatures all = processorFeatures();
  ProcessorFeatures noAvx512 = all;
  noAvx512.avx512f = noAvx512.avx512bw = false;
  ProcessorFeatures none = noAvx512;
  none.avx2 = false;
  std::set<ScanVariant> variants{ScanVariant::Portable};
  for (const ProcessorFeatures& features : {all, noAvx512, none}) {
    variants.insert(widestScanVariant(features));
  }
  EXPECT_NE(widestScanVariant(noAvx512), ScanVariant::Avx512);
  EXPECT_NE(widestScanVariant(none), ScanVariant::Avx2);
  for (const ScanVariant variant : variants) {
    const SteeringScanner scan = steeringScanner(variant);
    ASSERT_NE(scan, nullptr) << nameOf(variant);
    for (int round = 0; round < 20000; ++round) {
      // Near misses in one buffer of eight at most every 16th byte, so that long clean runs
      // (the wide paths) are common too.
      const unsigned missRate = round % 8 == 0 ? 16 : 4096;
      std::vector<std::uint8_t> buffer(700);
      for (auto& b : buffer) {
        b = random() % missRate == 0 ? nearMisses[random() % sizeof nearMisses]
                                     : printable[random() % sizeof printable];
      }
      const std::size_t offset = random() % 40;
      const std::size_t length = random() % 660;
      if (random() % 4 != 0) buffer[offset + random() % (length + 1)] = steering[random() % 4];
      if (random() % 8 == 0) buffer[offset + random() % (length + 1)] = steering[random() % 4];
      const std::uint8_t* begin = buffer.data() + offset;
      const std::uint8_t* end = begin + length;
      ASSERT_EQ(scan(begin, end), plainScan(begin, end))
          << nameOf(variant) << " offset " << offset << " length " << length;
    }
  }
  std::cout << "scan variants run on this processor:";
  for (const ScanVariant v : variants) std::cout << ' ' << nameOf(v);
  std::cout << '\n';
}

}  // namespace
}  // namespace splintra::engine
