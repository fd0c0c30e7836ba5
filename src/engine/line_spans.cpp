#include "engine/line_spans.h"

#include <algorithm>

namespace splintra::engine {

void LineSpans::push_back(const LineSpan& span) {
  const std::uint64_t before = endBefore(ends_.size());
  const bool inPlace = !span.gapped && (span.length == 0 || span.start == before);
  const std::uint64_t tail = span.end - before - span.length;
  if (inPlace && span.end >= before + span.length && tail < kKeptAside && span.end <= kOffsetMask) {
    ends_.push_back(span.end | (tail << kTailShift));
    return;
  }
  aside_.emplace_back(ends_.size(), span);
  ends_.push_back(kKeptAside << kTailShift);
}

const LineSpan& LineSpans::keptAside(std::size_t index) const {
  const auto found = std::lower_bound(aside_.begin(), aside_.end(), index,
                                      [](const std::pair<std::size_t, LineSpan>& entry,
                                         std::size_t at) { return entry.first < at; });
  return found->second;
}

std::uint64_t LineSpans::end(std::size_t index) const {
  const std::uint64_t entry = ends_[index];
  if ((entry >> kTailShift) == kKeptAside) return keptAside(index).end;
  return entry & kOffsetMask;
}

LineSpan LineSpans::operator[](std::size_t index) const {
  const std::uint64_t entry = ends_[index];
  const std::uint64_t tail = entry >> kTailShift;
  if (tail == kKeptAside) return keptAside(index);
  LineSpan span;
  span.start = endBefore(index);
  span.end = entry & kOffsetMask;
  span.length = static_cast<std::uint32_t>(span.end - span.start - tail);
  return span;
}

}  // namespace splintra::engine
