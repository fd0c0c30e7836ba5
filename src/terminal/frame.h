#pragma once
// What the presenter shows: 80 x 25 cells of the PC text display plus the cursor and the bell.

#include <array>
#include <cstdint>

namespace splintra::terminal {

inline constexpr int kFrameRows = 25;
inline constexpr int kFrameColumns = 80;
inline constexpr int kFrameCells = kFrameRows * kFrameColumns;

struct Frame {
  // Row by row; each word holds the code page 437 character in the low byte and the PC
  // attribute byte (foreground bits 0-3, background 4-6, blink 7) in the high byte.
  std::array<std::uint16_t, kFrameCells> cells{};
  int cursorRow = 1;     // 1..25
  int cursorColumn = 1;  // 1..80
  bool cursorVisible = false;
  bool blockCursor = false;  // block (insert mode) or underline (overwrite mode)
  int bells = 0;             // rings to sound with this frame

  Frame() { cells.fill(0x0720); }
  friend bool operator==(const Frame&, const Frame&) = default;
};

}  // namespace splintra::terminal
