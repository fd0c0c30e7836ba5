#pragma once
// A byte-at-a-time model of the line rules over a whole text held in memory, written
// independently of the buffered reader so that the two can be compared (unit tests and the
// fuzz target). Not part of the library.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace splintra::engine::reference {

struct ModelResult {
  std::vector<std::string> lines;  // the lines before any line too long
  bool lineTooLong = false;        // reading stopped at a line of more than maxLength
};

// With lfEndsLine an LF that does not follow a line-ending CR ends the line as well.
inline ModelResult modelLines(std::string_view bytes, std::size_t maxLength = 32767,
                              bool lfEndsLine = false) {
  ModelResult result;
  const std::string_view text = bytes.substr(0, bytes.find('\x1a'));
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t lineStart = i;
    std::string line;
    while (i < text.size()) {
      const char b = text[i++];
      if (b == '\0') continue;
      if (b == '\n' && lfEndsLine) break;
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
