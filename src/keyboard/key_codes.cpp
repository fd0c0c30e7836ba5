/*
 * Builds the KeyCode of a character or Ctrl combination from a scan code table indexed by code
 * minus 32, with character() passing the control codes it does not settle itself on to ctrl().
 */
#include "keyboard/key_codes.h"

#include <array>

namespace splintra::keyboard::keys {

namespace {

// Scan code of the key that types each ASCII code 32..126 on a US layout.
constexpr std::array<std::uint8_t, 95> kPrintableScan = {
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

}  // namespace

// For 'q', upper is 81: 81 & 0x1F gives character 17, and table entry 49 gives scan code 16. The
// argument must lie in 32..126, as the lookup is unchecked.
KeyCode ctrl(char letter) {
  const int upper = (letter >= 'a' && letter <= 'z') ? letter - 32 : letter;
  const int code = upper & 0x1F;
  return KeyCode{static_cast<std::int16_t>(code),
                 kPrintableScan[static_cast<std::size_t>(upper - 32)]};
}

KeyCode character(unsigned char c) {
  // These codes must be settled first: 8, for instance, would otherwise reach ctrl() as H and get
  // that letter's scan code.
  switch (c) {
    case 8:
      return Backspace;
    case 9:
      return Tab;
    case 13:
      return Enter;
    case 27:
      return Escape;
    case 127:
      return CtrlBackspace;
    default:
      break;
  }
  if (c >= 32 && c <= 126) return KeyCode{c, kPrintableScan[c - 32]};
  if (c >= 128) return KeyCode{c, 0};
  if (c == 0) return KeyCode{0, 3};
  // Adding 64 turns code 1 into 'A'.
  return ctrl(static_cast<char>(c + 64));
}

}  // namespace splintra::keyboard::keys
