/*
 * Stores whole spans in a side table sorted by line index, and finds them again by binary search.
 */
#include "engine/line_spans.h"

#include <algorithm>

namespace splintra::engine {

void LineSpans::keepAside(const LineSpan& span, std::uint64_t shownEnd) {
  // Taken before the push below, the size is this line's own index.
  aside_.emplace_back(ends_.size(), span);
  ends_.push_back(shownEnd | (kKeptAside << kTailShift));
}

const LineSpan& LineSpans::keptAside(std::size_t index) const {
  const auto found = std::lower_bound(aside_.begin(), aside_.end(), index,
                                      [](const std::pair<std::size_t, LineSpan>& entry,
                                         std::size_t at) { return entry.first < at; });
  return found->second;
}

}  // namespace splintra::engine
