/*
 * Makes a file name fit to show on a terminal. needsQuotes first scans for invalid UTF-8 and
 * control characters; a name without them is returned as it is, another is rebuilt in the shell's
 * $'...' form with those bytes escaped. Both passes step through the name by sequenceLength, so
 * they agree on where each character starts.
 */
#include "files/printable_name.h"

#include <cstddef>
#include <cstdint>

namespace splintra::files {

namespace {

// The length of the UTF-8 sequence at text[at] when it is valid (shortest form, no
// surrogate, at most U+10FFFF), else 0.
std::size_t sequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  std::uint32_t low = 0;  // the smallest code point of this length
  std::uint32_t code = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, low = 0x80, code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, low = 0x800, code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, low = 0x10000, code = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid, and the bytes past it must not be read.
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: C3 A9 starts with code 3 and ends as 0xE9.
    code = (code << 6) | (byte(i) & 0x3F);
  }
  // The lower bound refuses longer forms than needed: C0 AF decodes to 0x2F, below the 0x80 that
  // two bytes must reach.
  if (code < low || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// Expects a valid sequence, so callers test for length 0 first. C2 85 counts as a control, C2 A0
// does not.
bool isControl(std::uint32_t lead, std::string_view sequence) {
  if (lead < 0x20 || lead == 0x7F) return true;
  // U+0080 to U+009F, which a terminal may take as controls as well.
  return sequence.size() == 2 && lead == 0xC2 && static_cast<std::uint8_t>(sequence[1]) < 0xA0;
}

bool needsQuotes(std::string_view name) {
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t length = sequenceLength(name, at);
    if (length == 0) return true;
    if (isControl(static_cast<std::uint8_t>(name[at]), name.substr(at, length))) return true;
    at += length;
  }
  return false;
}

void appendEscape(std::string& out, std::uint8_t byte) {
  switch (byte) {
    case '\a':
      out += "\\a";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\v':
      out += "\\v";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\r':
      out += "\\r";
      return;
    case 0x1B:
      out += "\\e";
      return;
    default:
      break;
  }
  constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  // Two digits, high half first: 0x9B becomes \x9b.
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

}  // namespace

std::string printableName(std::string_view name) {
  if (!needsQuotes(name)) return std::string(name);
  std::string out = "$'";
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t length = sequenceLength(name, at);
    const auto lead = static_cast<std::uint8_t>(name[at]);
    if (length == 0 || isControl(lead, name.substr(at, length))) {
      // Every byte of an invalid or control sequence on its own.
      const std::size_t bytes = length == 0 ? 1 : length;
      for (std::size_t i = 0; i < bytes; ++i) {
        appendEscape(out, static_cast<std::uint8_t>(name[at + i]));
      }
      // An invalid byte moves the scan on by just one, so a valid character right after it is
      // still recognised.
      at += bytes;
      continue;
    }
    // Inside $'...' a backslash starts an escape and a quote ends the string, so both get a
    // backslash before them. A name that needs no quoting keeps them bare.
    if (lead == '\\' || lead == '\'') out += '\\';
    out.append(name.substr(at, length));
    at += length;
  }
  out += '\'';
  return out;
}

}  // namespace splintra::files
