#pragma once
// Named keys: the KeyCode values the PC keyboard delivers for the keys the program knows.

#include <cstdint>

#include "keyboard/key_source.h"

namespace splintra::keyboard::keys {

inline constexpr KeyCode Enter{13, 28};
inline constexpr KeyCode Escape{27, 1};
inline constexpr KeyCode Backspace{8, 14};
inline constexpr KeyCode CtrlBackspace{127, 14};
inline constexpr KeyCode Tab{9, 15};

inline constexpr KeyCode Home{0, 71};
inline constexpr KeyCode Up{0, 72};
inline constexpr KeyCode PageUp{0, 73};
inline constexpr KeyCode Left{0, 75};
inline constexpr KeyCode Right{0, 77};
inline constexpr KeyCode End{0, 79};
inline constexpr KeyCode Down{0, 80};
inline constexpr KeyCode PageDown{0, 81};
inline constexpr KeyCode Insert{0, 82};
inline constexpr KeyCode Delete{0, 83};
inline constexpr KeyCode CtrlLeft{0, 115};
inline constexpr KeyCode CtrlRight{0, 116};
inline constexpr KeyCode CtrlEnd{0, 117};

// F1 to F10: scan codes 59 to 68.
constexpr KeyCode function(int n) {
  return KeyCode{0, static_cast<std::int16_t>(58 + n)};
}

// Ctrl with a letter: the control code 1 to 26 and the letter key's scan code.
KeyCode ctrl(char letter);

// The key that types the character c (0 to 255): printable ASCII with the scan code of its
// key on a US layout, codes 128 to 255 with scan code 0 (as entered on the numeric keypad),
// control codes as Ctrl with the matching key.
KeyCode character(unsigned char c);

}  // namespace splintra::keyboard::keys
