#pragma once
// The text surface: colour numbers, attribute bytes and the one primitive through which
// all text reaches the screen, writeAt, with the screens' printAt built on it.

#include <cstdint>
#include <string_view>

#include "screen/display.h"

namespace splintra::screen {

// The 16 colours of the PC text palette.
using ColorIndex = std::int16_t;
inline constexpr ColorIndex Black = 0;
inline constexpr ColorIndex Blue = 1;
inline constexpr ColorIndex Green = 2;
inline constexpr ColorIndex Cyan = 3;
inline constexpr ColorIndex Red = 4;
inline constexpr ColorIndex Magenta = 5;
inline constexpr ColorIndex Brown = 6;
inline constexpr ColorIndex White = 7;
inline constexpr ColorIndex Grey = 8;
inline constexpr ColorIndex LightBlue = 9;
inline constexpr ColorIndex LightGreen = 10;
inline constexpr ColorIndex LightCyan = 11;
inline constexpr ColorIndex LightRed = 12;
inline constexpr ColorIndex LightMagenta = 13;
inline constexpr ColorIndex Yellow = 14;
inline constexpr ColorIndex BrightWhite = 15;

// Bits 0-3 foreground, 4-6 background, 7 blink.
using TextAttribute = std::uint8_t;

// The system's display settings: the page written and whether cells are stored without
// waiting for the display's retrace. A terminal has one page and no retrace, so they change
// nothing and no primitive takes them; the field editor is configured with fastWrite.
struct DisplayOptions {
  std::int16_t page = 0;
  std::int16_t fastWrite = 0;
};

// The system's one DisplayOptions value: page 0, fastWrite 0.
inline constexpr DisplayOptions kSystemDisplayOptions{};

// ((background & 15) * 16) | ((foreground & 16) * 8) | (foreground & 15), cut to a byte.
TextAttribute composeAttribute(std::int16_t foreground, std::int16_t background);

// Stores character i of text with the attribute's low byte at linear cell
// (row - 1) * 80 + (column - 1) + i. Wraps from column 80 to the next row; cells past
// row 25, column 80 (and before row 1, column 1) are never written. Cursor untouched.
void writeAt(std::string_view text, int row, int column, int attribute);

// writeAt with composeAttribute(foreground, background).
void printAt(std::string_view text, int row, int column, std::int16_t foreground,
             std::int16_t background);

// Every cell a blank in attribute 07h; cursor to row 1, column 1, visibility unchanged.
void clearScreen();

void placeCursor(int row, int column);
void setCursorVisible(bool visible);

// The cursor's shape while shown (a terminal has no scan lines: underline or block).
void setCursorShape(CursorShape shape);
CursorShape cursorShape();

// Sounds the bell; nothing is shown and the cursor does not move.
void soundBell();

}  // namespace splintra::screen
