#pragma once
// Code page 437: the 256 characters of the PC text display and their Unicode equivalents.

#include <cstdint>
#include <string>

namespace splintra::terminal {

// The Unicode character shown for a code: the graphic symbols for 1-31 and 127, the frame
// and shade characters for 176-223, and a blank for 0.
char32_t cp437ToUnicode(std::uint8_t code);

// The code that shows a Unicode character, or -1 when code page 437 has none. A blank
// gives 32 (not 0).
int unicodeToCp437(char32_t character);

// Appends the UTF-8 bytes of a character (1 to 4 bytes).
void appendUtf8(std::string& out, char32_t character);

}  // namespace splintra::terminal
