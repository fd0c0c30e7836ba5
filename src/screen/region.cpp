/*
 * Copies a screen rectangle into 16-bit words and back, with the attribute in the high byte and
 * the character in the low one. Both directions walk row by row, so a restore needs the saved
 * rectangle's width for the words to line up again.
 */
#include "screen/region.h"

#include <climits>

namespace splintra::screen {
namespace {

bool onScreen(int row, int column) {
  return row >= 1 && row <= kRows && column >= 1 && column <= kColumns;
}

}  // namespace

int regionCellCount(int top, int left, int bottom, int right) {
  if (bottom < top || right < left) return -1;
  const long long count =
      (static_cast<long long>(bottom) - top + 1) * (static_cast<long long>(right) - left + 1);
  return count > INT_MAX ? INT_MAX : static_cast<int>(count);
}

void saveRegion(RegionBuffer& buffer, int top, int left, int bottom, int right) {
  const int count = regionCellCount(top, left, bottom, right);
  if (count <= 0) return;
  // Only ever grown: a larger buffer keeps its old words past count.
  if (buffer.size() < static_cast<std::size_t>(count))
    buffer.resize(static_cast<std::size_t>(count));
  std::size_t k = 0;
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column, ++k) {
      // A space in attribute 0x07, stored for cells off the screen so that k still matches the
      // position in the rectangle.
      std::uint16_t word = 0x0720;
      if (onScreen(row, column)) {
        const ScreenCell& cell = display().at(row, column);
        word = static_cast<std::uint16_t>(cell.character | (cell.attribute << 8));
      }
      buffer[k] = word;
    }
  }
}

void restoreRegion(const RegionBuffer& buffer, int top, int left, int bottom, int right) {
  if (regionCellCount(top, left, bottom, right) <= 0) return;
  std::size_t k = 0;
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column, ++k) {
      // A buffer shorter than the rectangle restores its leading cells only.
      if (k >= buffer.size()) return;
      if (!onScreen(row, column)) continue;
      const std::uint16_t word = buffer[k];
      display().at(row, column) =
          ScreenCell{static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8)};
    }
  }
}

}  // namespace splintra::screen
