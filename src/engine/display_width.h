#pragma once
// How many columns a UTF-8 text takes on a terminal or a printer that shows UTF-8: an East
// Asian wide or fullwidth character takes two, a combining mark (and the other characters
// that take no place of their own, such as a zero-width space) none, every other character
// one.

#include <cstddef>
#include <string_view>

namespace splintra::engine {

// The columns one character takes: 0, 1 or 2.
int characterColumns(char32_t c);

// What a text of UTF-8 is made of.
struct Utf8Text {
  // Every byte is part of a well-formed UTF-8 sequence (no overlong form, no surrogate,
  // nothing above U+10FFFF, no sequence cut short).
  bool valid = true;
  // It holds a control character: C0, DEL or C1.
  bool control = false;
  // The columns it takes; a byte that is no part of a well-formed sequence takes one.
  std::size_t columns = 0;
};

Utf8Text examineUtf8(std::string_view text);

// examineUtf8(text).columns.
std::size_t displayColumns(std::string_view text);

}  // namespace splintra::engine
