#include "engine/text_digest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/processor_features.h"

namespace splintra::engine {
namespace {

// This processor's features, and the same with the wider ones taken away in turn: each
// runs another variant where the processor has it.
std::vector<ProcessorFeatures> maskedFeatures() {
  const ProcessorFeatures all = processorFeatures();
  ProcessorFeatures noAvx512 = all;
  noAvx512.avx512f = noAvx512.avx512bw = false;
  ProcessorFeatures none = noAvx512;
  none.avx2 = false;
  return {all, noAvx512, none};
}

const char* nameOf(DigestVariant variant) {
  switch (variant) {
    case DigestVariant::Portable:
      return "portable";
    case DigestVariant::Avx2:
      return "AVX2";
    case DigestVariant::Avx512:
      return "AVX-512";
  }
  return "?";
}

std::string sampleText(std::size_t size) {
  std::string text(size, ' ');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 13) % 26);
  return text;
}

// Bytes of every value, the high bits included.
std::string randomBytes(std::size_t size) {
  std::mt19937 random(static_cast<unsigned>(size));
  std::string bytes(size, '\0');
  for (char& b : bytes) b = static_cast<char>(random());
  return bytes;
}

std::uint64_t digestIn(const std::string& text, std::size_t piece, bool copying = false,
                       const ProcessorFeatures& features = processorFeatures()) {
  TextDigest digest(features);
  std::string copy(text.size(), '\0');
  for (std::size_t at = 0; at < text.size(); at += piece) {
    const std::size_t count = std::min(piece, text.size() - at);
    if (copying) {
      digest.addCopying(text.data() + at, count, copy.data() + at);
    } else {
      digest.add(text.data() + at, count);
    }
  }
  if (copying) {
    EXPECT_EQ(copy, text);
  }
  return digest.value();
}

// However the text is cut into pieces, whether it is copied on the way, and whichever
// variant works through it, the digest is the same: the examination and the splitting pass
// feed it differently, and a processor with AVX-512 must find the pages of one without it.
TEST(TextDigest, TheSameTextGivesTheSameDigestInAnyPiecesAndEveryVariant) {
  const ProcessorFeatures portable{};
  std::set<DigestVariant> ran;
  for (const ProcessorFeatures& features : maskedFeatures()) {
    ran.insert(TextDigest(features).variant());
    for (const std::size_t size : {0u, 1u, 63u, 64u, 1023u, 1024u, 1025u, 5000u, 70000u}) {
      for (const std::string& text : {sampleText(size), randomBytes(size)}) {
        const std::uint64_t whole = digestIn(text, std::max<std::size_t>(size, 1), false, portable);
        for (const std::size_t piece : {1u, 3u, 64u, 1000u, 4096u}) {
          const char* variant = nameOf(TextDigest(features).variant());
          EXPECT_EQ(digestIn(text, piece, false, features), whole)
              << size << " in pieces of " << piece << ", " << variant;
          EXPECT_EQ(digestIn(text, piece, true, features), whole)
              << size << " copied in pieces of " << piece << ", " << variant;
        }
      }
    }
  }
  // The widest is what every digest of the program uses; a feature taken away is never used.
  EXPECT_EQ(TextDigest().variant(), TextDigest(processorFeatures()).variant());
  EXPECT_NE(TextDigest(maskedFeatures()[1]).variant(), DigestVariant::Avx512);
  EXPECT_EQ(TextDigest(maskedFeatures()[2]).variant(), DigestVariant::Portable);
  std::cout << "digest variants run on this processor:";
  for (const DigestVariant v : ran) std::cout << ' ' << nameOf(v);
  std::cout << '\n';
}

// A byte changed anywhere, bytes moved about, a NUL added at the end or a byte taken away:
// every change gives another digest.
TEST(TextDigest, EveryKindOfChangeGivesAnotherDigest) {
  const std::string text = sampleText(5000);
  std::vector<std::string> variants{text};
  for (const std::size_t at : {0u, 1u, 63u, 64u, 1023u, 1024u, 2047u, 4999u}) {
    std::string changed = text;
    changed[at] ^= 1;
    variants.push_back(changed);
  }
  std::string swappedStripes = text;  // two 64-byte stripes of a block trade places
  std::swap_ranges(swappedStripes.begin(), swappedStripes.begin() + 64,
                   swappedStripes.begin() + 128);
  variants.push_back(swappedStripes);
  std::string swappedBlocks = text;  // and two whole blocks
  std::swap_ranges(swappedBlocks.begin(), swappedBlocks.begin() + 1024,
                   swappedBlocks.begin() + 1024);
  variants.push_back(swappedBlocks);
  variants.push_back(text + '\0');
  variants.push_back(text.substr(0, text.size() - 1));
  variants.emplace_back(5000, '\0');
  variants.emplace_back(5001, '\0');
  std::set<std::uint64_t> digests;
  for (const std::string& v : variants) digests.insert(digestIn(v, v.size() + 1));
  EXPECT_EQ(digests.size(), variants.size());
}

}  // namespace
}  // namespace splintra::engine
