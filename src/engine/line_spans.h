#pragma once
// Where the lines of a mapped input lay, kept in eight bytes a line. A line whose text
// starts where the line before it ended, in one stretch, and whose line end took at most
// three bytes (CR LF, a lone CR or LF, or nothing at the physical end) is known by its end
// and the length of its line end alone; every other line (NULs dropped before or inside
// it, or a long run of them after it) keeps its whole span aside. A list of 4,019 lines so
// takes 32 KB of memory to fault in, not 96.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/line_reader.h"

namespace splintra::engine {

class LineSpans {
 public:
  void reserve(std::size_t lines) { ends_.reserve(lines); }
  // Adds the span of the next line; spans come in the order of the lines.
  void push_back(const LineSpan& span);

  std::size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  // The span of line index + 1. An empty line shows its text at the end of the line before
  // it; its text is empty either way.
  LineSpan operator[](std::size_t index) const;
  // Where line index + 1, with its line end, ended.
  std::uint64_t end(std::size_t index) const;

 private:
  // An entry holds the line's end, and in its top bits how many bytes after its text the
  // line took, or kKeptAside.
  static constexpr int kTailShift = 61;
  static constexpr std::uint64_t kOffsetMask = (std::uint64_t{1} << kTailShift) - 1;
  static constexpr std::uint64_t kKeptAside = 4;

  std::uint64_t endBefore(std::size_t index) const { return index == 0 ? 0 : end(index - 1); }
  const LineSpan& keptAside(std::size_t index) const;

  std::vector<std::uint64_t> ends_;
  std::vector<std::pair<std::size_t, LineSpan>> aside_;  // by index, in order
};

}  // namespace splintra::engine
