#pragma once
// Finding the next byte that steers the line rules (NUL, LF, CR, 1Ah) in a buffer: the
// line reader's inner loop. Text between two such bytes is copied or skipped as a whole.

#include <cstdint>

namespace splintra::engine {

// The bytes that steer the line rules.
inline constexpr std::uint8_t kNul = 0x00;
inline constexpr std::uint8_t kLf = 0x0A;
inline constexpr std::uint8_t kCr = 0x0D;
inline constexpr std::uint8_t kCtrlZ = 0x1A;

// The first NUL, LF, CR or 1Ah in [p, end), or end. Uses the widest variant below that
// the processor runs.
const std::uint8_t* findSteeringByte(const std::uint8_t* p, const std::uint8_t* end);

// The first byte in [p, end) that is not NUL, or end: a run of NULs is passed over at
// memory speed.
const std::uint8_t* skipNulRun(const std::uint8_t* p, const std::uint8_t* end);

// The variants, each giving the same result; a variant the build or the processor lacks
// gives nullptr from steeringScanner.
enum class ScanVariant { Portable, Sse2, Avx2, Avx512 };
using SteeringScanner = const std::uint8_t* (*)(const std::uint8_t*, const std::uint8_t*);
SteeringScanner steeringScanner(ScanVariant variant);

struct ProcessorFeatures;  // engine/processor_features.h
// The widest variant that the build has and the features allow; findSteeringByte uses the
// one of this processor's features.
ScanVariant widestScanVariant(const ProcessorFeatures& features);

}  // namespace splintra::engine
