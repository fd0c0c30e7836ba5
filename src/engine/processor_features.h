#pragma once
// Whether the processor and the system let the engine's wider scans and digests run.
//
// The C library has already asked the processor at start-up, so its answer is taken where
// it offers one. The compiler's own test asks again, in a constructor that runs in every
// process that uses it, a round of CPUID instructions that a virtual machine traps one by
// one (about 5 microseconds each on the machine the engine benchmark runs on).

#if defined(__x86_64__) && defined(__has_include) && !defined(__clang__)
// The C library's header is C that clang's C++ does not take (it uses _Bool), so clang
// builds ask the compiler's builtin instead.
#if __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#define SPLINTRA_HAVE_LIBC_CPU_FEATURES 1
#endif
#endif

namespace splintra::engine {

#if defined(__x86_64__)
inline bool avx2Usable() {
#if defined(SPLINTRA_HAVE_LIBC_CPU_FEATURES)
  return CPU_FEATURE_ACTIVE(AVX2);
#else
  return __builtin_cpu_supports("avx2");
#endif
}

inline bool avx512fUsable() {
#if defined(SPLINTRA_HAVE_LIBC_CPU_FEATURES)
  return CPU_FEATURE_ACTIVE(AVX512F);
#else
  return __builtin_cpu_supports("avx512f");
#endif
}

inline bool avx512bwUsable() {
#if defined(SPLINTRA_HAVE_LIBC_CPU_FEATURES)
  return CPU_FEATURE_ACTIVE(AVX512F) && CPU_FEATURE_ACTIVE(AVX512BW);
#else
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
#endif
}
#endif

// What the processor offers that the wider variants need, as the system lets it be used.
// The variants are chosen from such a record, so a test can take features away from this
// processor's and run each narrower variant on it.
struct ProcessorFeatures {
  bool avx2 = false;
  bool avx512f = false;
  bool avx512bw = false;
};

inline ProcessorFeatures processorFeatures() {
#if defined(__x86_64__)
  return {avx2Usable(), avx512fUsable(), avx512bwUsable()};
#else
  return {};
#endif
}

}  // namespace splintra::engine
