#include "engine/text_digest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace splintra::engine {
namespace {

std::string sampleText(std::size_t size) {
  std::string text(size, ' ');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 13) % 26);
  return text;
}

std::uint64_t digestIn(const std::string& text, std::size_t piece, bool copying = false) {
  TextDigest digest;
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

// However the text is cut into pieces, and whether it is copied on the way, the digest is
// the same: the examination and the splitting pass feed it differently.
TEST(TextDigest, TheSameTextGivesTheSameDigestInAnyPieces) {
  for (const std::size_t size : {0u, 1u, 63u, 64u, 1023u, 1024u, 1025u, 5000u, 70000u}) {
    const std::string text = sampleText(size);
    const std::uint64_t whole = digestIn(text, std::max<std::size_t>(size, 1));
    for (const std::size_t piece : {1u, 3u, 64u, 1000u, 4096u}) {
      EXPECT_EQ(digestIn(text, piece), whole) << size << " in pieces of " << piece;
      EXPECT_EQ(digestIn(text, piece, true), whole) << size << " copied in pieces of " << piece;
    }
  }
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
