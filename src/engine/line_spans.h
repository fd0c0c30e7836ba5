#pragma once
// Where the lines of a mapped input lay, kept in eight bytes a line. A line whose text
// starts where the line before it ended, in one stretch, and whose line end took at most
// three bytes (CR LF, a lone CR or LF, or nothing at the physical end) is known by its end
// and the length of its line end alone; every other line (NULs dropped before or inside
// it, or a long run of them after it) keeps its whole span aside as well. A list of 4,019
// lines so takes 32 KB of memory to fault in, not 96.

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
  void push_back(const LineSpan& span) {
    const std::uint64_t tail = span.end - lastEnd_ - span.length;
    const bool inPlace = !span.gapped && (span.length == 0 || span.start == lastEnd_) &&
                         span.end >= lastEnd_ + span.length && tail < kKeptAside;
    if (span.end > kOffsetMask) {
      keepAside(span, 0);
    } else if (inPlace) {
      ends_.push_back(span.end | (tail << kTailShift));
    } else {
      keepAside(span, span.end);
    }
    lastEnd_ = span.end;
  }

  std::size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  // The span of line index + 1. An empty line shows its text at the end of the line before
  // it; its text is empty either way.
  LineSpan operator[](std::size_t index) const {
    const std::uint64_t entry = ends_[index];
    const std::uint64_t tail = entry >> kTailShift;
    if (tail == kKeptAside) return keptAside(index);
    LineSpan span;
    span.start = index == 0 ? 0 : ends_[index - 1] & kOffsetMask;
    span.end = entry & kOffsetMask;
    span.length = static_cast<std::uint32_t>(span.end - span.start - tail);
    return span;
  }
  // Where line index + 1, with its line end, ended.
  std::uint64_t end(std::size_t index) const {
    const std::uint64_t entry = ends_[index];
    if (entry == kKeptAside << kTailShift) return keptAside(index).end;
    return entry & kOffsetMask;
  }

 private:
  // An entry holds the line's end, and in its top bits how many bytes after its text the
  // line took, or kKeptAside (with the end still below them unless it does not fit).
  static constexpr int kTailShift = 61;
  static constexpr std::uint64_t kOffsetMask = (std::uint64_t{1} << kTailShift) - 1;
  static constexpr std::uint64_t kKeptAside = 4;

  void keepAside(const LineSpan& span, std::uint64_t shownEnd);
  const LineSpan& keptAside(std::size_t index) const;

  std::vector<std::uint64_t> ends_;
  std::vector<std::pair<std::size_t, LineSpan>> aside_;  // by index, in order
  std::uint64_t lastEnd_ = 0;
};

}  // namespace splintra::engine
