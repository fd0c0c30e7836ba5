#pragma once
// Saving a rectangle of cells and putting it back, so that a message box leaves no trace.

#include <cstdint>
#include <vector>

#include "screen/text_surface.h"

namespace splintra::screen {

// One word per cell, row by row: the character in the low byte, the attribute in the high.
using RegionBuffer = std::vector<std::uint16_t>;

// (bottom - top + 1) * (right - left + 1), or -1 when bottom < top or right < left.
int regionCellCount(int top, int left, int bottom, int right);

// Copies the cells of rows top..bottom, columns left..right (1-based, inclusive) into the
// buffer, cell k of the region into word k. The buffer grows to the region's size when it
// is smaller. Cells off the screen are saved as blanks in attribute 07h.
void saveRegion(RegionBuffer& buffer, int top, int left, int bottom, int right);

// Copies the words back onto the same cells, character and attribute together. Only cells
// on the screen are written, and no more of them than the buffer holds.
void restoreRegion(const RegionBuffer& buffer, int top, int left, int bottom, int right);

}  // namespace splintra::screen
