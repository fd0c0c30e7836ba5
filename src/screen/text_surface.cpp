/*
 * Turns row and column positions into linear cell indexes and stores text with its attribute in
 * the shared display, whose cursor and bell are also driven from here. Text and cursor are
 * independent: writing takes its position from the arguments and leaves the cursor alone.
 */
#include "screen/text_surface.h"

namespace splintra::screen {

// Background 8 to 15 also sets the blink bit, as does foreground bit 4: foreground 20 on
// background 2 gives 20h | 80h | 04h = A4h.
TextAttribute composeAttribute(std::int16_t foreground, std::int16_t background) {
  const int value = ((background & 15) * 16) | ((foreground & 16) * 8) | (foreground & 15);
  return static_cast<TextAttribute>(value & 0xFF);
}

void writeAt(std::string_view text, int row, int column, int attribute) {
  auto& cells = display().cells();
  const long start = static_cast<long>(row - 1) * kColumns + (column - 1);
  const auto attr = static_cast<std::uint8_t>(attribute & 0xFF);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const long index = start + static_cast<long>(i);
    // Text that starts before the first cell may still run onto the screen, so those characters
    // are skipped one by one; past the last cell nothing more can land.
    if (index < 0) continue;
    if (index >= kCellCount) break;
    cells[static_cast<std::size_t>(index)] = ScreenCell{static_cast<std::uint8_t>(text[i]), attr};
  }
}

void printAt(std::string_view text, int row, int column, std::int16_t foreground,
             std::int16_t background) {
  writeAt(text, row, column, composeAttribute(foreground, background));
}

void clearScreen() {
  display().cells().fill(ScreenCell{32, 0x07});
  display().cursor().row = 1;
  display().cursor().column = 1;
}

void placeCursor(int row, int column) {
  display().cursor().row = row;
  display().cursor().column = column;
}

void setCursorVisible(bool visible) {
  display().cursor().visible = visible;
}

void setCursorShape(CursorShape shape) {
  display().cursor().shape = shape;
}

CursorShape cursorShape() {
  return display().cursor().shape;
}

void soundBell() {
  display().ringBell();
}

}  // namespace splintra::screen
