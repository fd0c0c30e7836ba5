#pragma once
// The PC keyboard's codes: the scan code of every key the program knows, in one place. The
// key decoder builds its keys from them and the keyboard module names its keys with them.

#include <array>
#include <cstdint>

namespace splintra::terminal::pc {

// Scan codes of the keys that are known by their key rather than by a character.
namespace scan {
inline constexpr std::uint8_t None = 0;  // a character code page 437 does not hold
inline constexpr std::uint8_t Escape = 1;
inline constexpr std::uint8_t CtrlTwo = 3;  // Ctrl+2 and Ctrl+Space: character code 0
inline constexpr std::uint8_t Backspace = 14;
inline constexpr std::uint8_t Tab = 15;
inline constexpr std::uint8_t Enter = 28;
inline constexpr std::uint8_t F1 = 59;  // F1..F10 are 59..68
inline constexpr std::uint8_t Home = 71;
inline constexpr std::uint8_t Up = 72;
inline constexpr std::uint8_t PageUp = 73;
inline constexpr std::uint8_t Left = 75;
inline constexpr std::uint8_t Right = 77;
inline constexpr std::uint8_t End = 79;
inline constexpr std::uint8_t Down = 80;
inline constexpr std::uint8_t PageDown = 81;
inline constexpr std::uint8_t Insert = 82;
inline constexpr std::uint8_t Delete = 83;
inline constexpr std::uint8_t CtrlLeft = 115;
inline constexpr std::uint8_t CtrlRight = 116;
inline constexpr std::uint8_t CtrlEnd = 117;
inline constexpr std::uint8_t AltOne = 120;  // Alt+1..Alt+9 are 120..128, Alt+0 is 129
inline constexpr std::uint8_t AltZero = 129;
}  // namespace scan

// F1 to F10.
constexpr std::uint8_t functionScan(int n) {
  return static_cast<std::uint8_t>(scan::F1 + n - 1);
}

// Scan code of the key that types each ASCII code 32..126 on a US layout.
inline constexpr std::array<std::uint8_t, 95> kPrintableScan = {
    57, 2,  40, 4,  5,  6,  8,  40, 10, 11, 9,  13, 51, 12, 52, 53,  //  !"#$%&'()*+,-./
    11, 2,  3,  4,  5,  6,  7,  8,  9,  10,                          // 0-9
    39, 39, 51, 13, 52, 53, 3,                                       // :;<=>?@
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,              // A-M
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,              // N-Z
    26, 43, 27, 7,  12, 41,                                          // [\]^_`
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,              // a-m
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,              // n-z
    26, 43, 27, 41,                                                  // {|}~
};

// The scan code of the key that types the printable ASCII character c (32..126).
constexpr std::uint8_t printableScan(unsigned char c) {
  return kPrintableScan[static_cast<std::size_t>(c - 32)];
}

// The scan code of the key that, held with Ctrl, gives the control code c (1..31): the key
// of the character c + 64 (Ctrl+A is 1 on the A key, Ctrl+[ is 27 on the [ key).
constexpr std::uint8_t controlScan(unsigned char c) {
  return printableScan(static_cast<unsigned char>(c + 64));
}

}  // namespace splintra::terminal::pc
