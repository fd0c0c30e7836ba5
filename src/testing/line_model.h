#pragma once
// A byte-at-a-time model of the line rules over a whole text held in memory, written
// independently of the buffered reader so that the two can be compared (unit tests and the
// fuzz target). Not part of the library.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/line_rules.h"

namespace splintra::engine::reference {

struct ModelResult {
  std::vector<std::string> lines;  // the lines before any line too long (or binary)
  bool lineTooLong = false;        // reading stopped at a line of more than maxLength
  bool binary = false;             // reading stopped at a NUL (Linux rules)
  std::size_t nulOffset = 0;
};

// The Linux rules: each LF ends a line, a CR right before it goes with it; the text after
// the last LF is a last line. A NUL ends the reading (in a line too long, too, which is
// refused only at its end).
inline ModelResult modelLinuxLines(std::string_view bytes, std::size_t maxLength) {
  ModelResult result;
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = bytes.find('\n', start);
    const bool ended = end != std::string_view::npos;
    if (!ended) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    if (const std::size_t nul = line.find('\0'); nul != std::string_view::npos) {
      result.binary = true;
      result.nulOffset = start + nul;
      return result;
    }
    if (ended && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > maxLength) {
      result.lineTooLong = true;
      return result;
    }
    result.lines.emplace_back(line);
    start = ended ? end + 1 : end;
  }
  return result;
}

inline ModelResult modelLines(std::string_view bytes, std::size_t maxLength = 32767,
                              LineRules rules = LineRules::Dos) {
  if (rules == LineRules::Linux) return modelLinuxLines(bytes, maxLength);
  ModelResult result;
  const std::string_view text = bytes.substr(0, bytes.find('\x1a'));
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t lineStart = i;
    std::string line;
    while (i < text.size()) {
      const char b = text[i++];
      if (b == '\0') continue;
      if (b == '\r') {
        // The byte before this CR is an ordinary LF when it lies within this line (an LF
        // before the line's start belonged to the previous line end).
        const bool afterOrdinaryLf = i >= 2 && i - 2 >= lineStart && text[i - 2] == '\n';
        if (!afterOrdinaryLf) {
          if (i < text.size() && text[i] == '\n') ++i;
          break;
        }
      }
      line += b;
    }
    if (line.size() > maxLength) {
      result.lineTooLong = true;
      return result;
    }
    result.lines.push_back(std::move(line));
  }
  return result;
}

}  // namespace splintra::engine::reference
