#pragma once
// Named keys: the KeyCode values the PC keyboard delivers for the keys the program knows.

#include <cstdint>

#include "keyboard/key_source.h"
#include "terminal/pc_keys.h"

namespace splintra::keyboard::keys {

constexpr KeyCode extended(std::uint8_t scan) {
  return KeyCode{0, static_cast<std::int16_t>(scan)};
}

namespace scan = terminal::pc::scan;

inline constexpr KeyCode Enter{13, scan::Enter};
inline constexpr KeyCode Escape{27, scan::Escape};
inline constexpr KeyCode Backspace{8, scan::Backspace};
inline constexpr KeyCode CtrlBackspace{127, scan::Backspace};
inline constexpr KeyCode Tab{9, scan::Tab};

inline constexpr KeyCode Home = extended(scan::Home);
inline constexpr KeyCode Up = extended(scan::Up);
inline constexpr KeyCode PageUp = extended(scan::PageUp);
inline constexpr KeyCode Left = extended(scan::Left);
inline constexpr KeyCode Right = extended(scan::Right);
inline constexpr KeyCode End = extended(scan::End);
inline constexpr KeyCode Down = extended(scan::Down);
inline constexpr KeyCode PageDown = extended(scan::PageDown);
inline constexpr KeyCode Insert = extended(scan::Insert);
inline constexpr KeyCode Delete = extended(scan::Delete);
inline constexpr KeyCode CtrlLeft = extended(scan::CtrlLeft);
inline constexpr KeyCode CtrlRight = extended(scan::CtrlRight);
inline constexpr KeyCode CtrlEnd = extended(scan::CtrlEnd);

// F1 to F10: scan codes 59 to 68.
constexpr KeyCode function(int n) {
  return extended(terminal::pc::functionScan(n));
}

// Ctrl with a letter (either case) or one of @[\]^_: the control code 0 to 31 and the scan
// code of the key held with Ctrl.
constexpr KeyCode ctrl(char letter) {
  const int upper = (letter >= 'a' && letter <= 'z') ? letter - 32 : letter;
  const auto code = static_cast<unsigned char>(upper & 0x1F);
  return KeyCode{code, terminal::pc::printableScan(static_cast<unsigned char>(upper))};
}

// The key that types the character c (0 to 255): printable ASCII with the scan code of its
// key on a US layout, codes 128 to 255 with scan code 0 (as entered on the numeric keypad),
// control codes as Ctrl with the matching key.
constexpr KeyCode character(unsigned char c) {
  switch (c) {
    case 0:
      return extended(scan::CtrlTwo);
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
  if (c >= 128) return KeyCode{c, scan::None};
  if (c >= 32) return KeyCode{c, terminal::pc::printableScan(c)};
  return KeyCode{c, terminal::pc::controlScan(c)};
}

}  // namespace splintra::keyboard::keys
