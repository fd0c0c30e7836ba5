#pragma once
// A 64-bit digest of a stream of bytes, for telling whether text read twice is the same
// both times: the digest of the same bytes is the same however they are cut into pieces,
// and a change of any byte, or bytes moved about, changes it but for a chance of 2^-64.
// Not meant to stand against someone who chooses the bytes to defeat it.
//
// Works through the text a block of 1 KiB at a time with 32 x 32-bit multiplications into
// eight 64-bit lanes (with AVX-512 or AVX2 where the processor has it; the result is the
// same every way), well over ten bytes per cycle.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace splintra::engine {

struct ProcessorFeatures;  // engine/processor_features.h

// The ways of working through the blocks, widest last.
enum class DigestVariant { Portable, Avx2, Avx512 };

// The widest variant that the build has and the features allow.
DigestVariant widestDigestVariant(const ProcessorFeatures& features);

class TextDigest {
 public:
  static constexpr std::size_t kBlock = 1024;

  // With the widest variant this processor runs, chosen once for the process.
  TextDigest();
  // With the widest variant that the features allow: this processor's with some taken away
  // runs a narrower one (the digest is the same).
  explicit TextDigest(const ProcessorFeatures& features);
  // Starts again, as a new digest of nothing.
  void reset();
  void add(const void* bytes, std::size_t count);
  void add(std::string_view bytes) { add(bytes.data(), bytes.size()); }
  // Adds the bytes and copies them to `copy` on the way (count bytes there), reading them
  // once for both.
  void addCopying(const void* bytes, std::size_t count, void* copy);
  // The digest of every byte added so far (more may be added after).
  std::uint64_t value() const;
  DigestVariant variant() const;

  struct Variant;  // the variant's functions (text_digest.cpp)

 private:
  const Variant* variant_;
  std::uint64_t lanes_[8];
  unsigned char pending_[kBlock];
  std::size_t pendingSize_ = 0;
  std::uint64_t total_ = 0;
};

}  // namespace splintra::engine
