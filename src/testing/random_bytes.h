#pragma once
// Random line contents for the round-trip tests: bytes drawn evenly from every value but a
// few that a line cannot hold. Each call takes one draw of the test's engine and makes the
// bytes from it with splitmix64, eight to a step, so that texts of hundreds of megabytes are
// made in a fraction of the time a draw of the engine per byte takes.

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace splintra::test {

// Appends `count` bytes to `out`, each of any value not in `excluded`, every allowed value
// as likely as the others.
inline void appendRandomBytes(std::mt19937_64& random, std::size_t count, std::string_view excluded,
                              std::string& out) {
  unsigned char allowed[256];
  for (unsigned char& a : allowed) a = 1;
  for (const char c : excluded) allowed[static_cast<unsigned char>(c)] = 0;
  const std::size_t start = out.size();
  out.resize(start + count);
  char* next = out.data() + start;
  char* const end = next + count;
  std::uint64_t state = random();
  while (next != end) {
    std::uint64_t bits = (state += 0x9e3779b97f4a7c15u);
    bits = (bits ^ (bits >> 30)) * 0xbf58476d1ce4e5b9u;
    bits = (bits ^ (bits >> 27)) * 0x94d049bb133111ebu;
    bits ^= bits >> 31;
    for (int i = 0; i < 8 && next != end; ++i, bits >>= 8) {
      const auto byte = static_cast<unsigned char>(bits & 0xff);
      *next = static_cast<char>(byte);
      next += allowed[byte];  // an excluded byte is written over by the next one
    }
  }
}

}  // namespace splintra::test
