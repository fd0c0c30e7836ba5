/*
 * Translates between code page 437 bytes and Unicode in both directions and encodes Unicode
 * characters as UTF-8. One forward table, built at compile time, is the single source: code to
 * character indexes it directly, and the reverse direction searches a sorted copy made from it on
 * first use. Neither table changes once built, so the look-ups need no set-up call and may come in
 * any order.
 */
#include "terminal/cp437.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

namespace splintra::terminal {
namespace {

constexpr std::array<char16_t, 256> kTable = [] {
  std::array<char16_t, 256> t{};
  // Printable ASCII, 32 to 126, has the same number in both sets; the codes on either side of it
  // need the explicit entries below.
  for (std::size_t i = 32; i < 127; ++i) t[i] = static_cast<char16_t>(i);
  constexpr char16_t low[32] = {
      u' ',      u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
      u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
      u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
      u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC',
  };
  for (std::size_t i = 0; i < 32; ++i) t[i] = low[i];
  t[127] = u'\u2302';
  // Position is the mapping: entry i belongs to code 128 + i, so é at index 2 is code 130. Moving
  // an entry changes both directions.
  constexpr char16_t high[128] = {
      // 128-143
      u'\u00C7',
      u'\u00FC',
      u'\u00E9',
      u'\u00E2',
      u'\u00E4',
      u'\u00E0',
      u'\u00E5',
      u'\u00E7',
      u'\u00EA',
      u'\u00EB',
      u'\u00E8',
      u'\u00EF',
      u'\u00EE',
      u'\u00EC',
      u'\u00C4',
      u'\u00C5',
      // 144-159
      u'\u00C9',
      u'\u00E6',
      u'\u00C6',
      u'\u00F4',
      u'\u00F6',
      u'\u00F2',
      u'\u00FB',
      u'\u00F9',
      u'\u00FF',
      u'\u00D6',
      u'\u00DC',
      u'\u00A2',
      u'\u00A3',
      u'\u00A5',
      u'\u20A7',
      u'\u0192',
      // 160-175
      u'\u00E1',
      u'\u00ED',
      u'\u00F3',
      u'\u00FA',
      u'\u00F1',
      u'\u00D1',
      u'\u00AA',
      u'\u00BA',
      u'\u00BF',
      u'\u2310',
      u'\u00AC',
      u'\u00BD',
      u'\u00BC',
      u'\u00A1',
      u'\u00AB',
      u'\u00BB',
      // 176-191
      u'\u2591',
      u'\u2592',
      u'\u2593',
      u'\u2502',
      u'\u2524',
      u'\u2561',
      u'\u2562',
      u'\u2556',
      u'\u2555',
      u'\u2563',
      u'\u2551',
      u'\u2557',
      u'\u255D',
      u'\u255C',
      u'\u255B',
      u'\u2510',
      // 192-207
      u'\u2514',
      u'\u2534',
      u'\u252C',
      u'\u251C',
      u'\u2500',
      u'\u253C',
      u'\u255E',
      u'\u255F',
      u'\u255A',
      u'\u2554',
      u'\u2569',
      u'\u2566',
      u'\u2560',
      u'\u2550',
      u'\u256C',
      u'\u2567',
      // 208-223
      u'\u2568',
      u'\u2564',
      u'\u2565',
      u'\u2559',
      u'\u2558',
      u'\u2552',
      u'\u2553',
      u'\u256B',
      u'\u256A',
      u'\u2518',
      u'\u250C',
      u'\u2588',
      u'\u2584',
      u'\u258C',
      u'\u2590',
      u'\u2580',
      // 224-239
      u'\u03B1',
      u'\u00DF',
      u'\u0393',
      u'\u03C0',
      u'\u03A3',
      u'\u03C3',
      u'\u00B5',
      u'\u03C4',
      u'\u03A6',
      u'\u0398',
      u'\u03A9',
      u'\u03B4',
      u'\u221E',
      u'\u03C6',
      u'\u03B5',
      u'\u2229',
      // 240-255
      u'\u2261',
      u'\u00B1',
      u'\u2265',
      u'\u2264',
      u'\u2320',
      u'\u2321',
      u'\u00F7',
      u'\u2248',
      u'\u00B0',
      u'\u2219',
      u'\u00B7',
      u'\u221A',
      u'\u207F',
      u'\u00B2',
      u'\u25A0',
      u'\u00A0',
  };
  for (std::size_t i = 0; i < 128; ++i) t[128 + i] = high[i];
  return t;
}();

// (Unicode, code) pairs sorted by Unicode, for the reverse look-up. Code 0 is left out so
// that a blank maps back to 32.
const std::array<std::pair<char16_t, std::uint8_t>, 255>& reverseTable() {
  // Built and sorted once, on the first call; being static, it outlives the reference returned.
  static const auto table = [] {
    std::array<std::pair<char16_t, std::uint8_t>, 255> r{};
    for (std::size_t code = 1; code < 256; ++code) {
      // Code 1 goes to slot 0 and code 255 to slot 254, filling the array exactly.
      r[code - 1] = {kTable[code], static_cast<std::uint8_t>(code)};
    }
    // Pairs compare by their first member first, which gives the Unicode order the binary search
    // depends on.
    std::sort(r.begin(), r.end());
    return r;
  }();
  return table;
}

}  // namespace

char32_t cp437ToUnicode(std::uint8_t code) {
  return kTable[code];
}

int unicodeToCp437(char32_t character) {
  // ASCII is answered without the table; control characters and 127 give -1, although their codes
  // do have symbols. Those are found by the symbol: U+263A gives 1.
  if (character < 0x80)
    return character >= 32 && character < 127 ? static_cast<int>(character) : -1;
  // Must come before the narrowing below, which would otherwise cut U+100E9 to U+00E9 and report
  // code 130.
  if (character > 0xFFFF) return -1;
  const auto& table = reverseTable();
  const auto key = static_cast<char16_t>(character);
  auto it = std::lower_bound(table.begin(), table.end(), key,
                             [](const auto& entry, char16_t k) { return entry.first < k; });
  // The search stops at the first entry not below the key, which may be the end or a larger
  // character.
  if (it == table.end() || it->first != key) return -1;
  return it->second;
}

// The lead byte carries the length and top bits, each later byte six more: U+2551 becomes E2 95
// 91. Surrogates are not filtered out, so the caller passes real characters only.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace splintra::terminal
