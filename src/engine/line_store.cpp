#include "engine/line_store.h"

#include <algorithm>
#include <stdexcept>

namespace splintra::engine {

LineStore::LineStore(std::size_t slotCount) : slots_(slotCount) {}

std::string_view LineStore::text(LineNumber n) const {
  if (n < 1 || static_cast<std::size_t>(n) > slots_.size()) return {};
  return slots_[static_cast<std::size_t>(n) - 1];
}

std::string& LineStore::slot(LineNumber n) {
  if (n < 1) throw std::out_of_range("line store slots are numbered from 1");
  const auto index = static_cast<std::size_t>(n) - 1;
  if (index >= slots_.size()) slots_.resize(std::max(index + 1, slots_.size() * 2));
  return slots_[index];
}

void LineStore::clear(LineNumber n) {
  if (n < 1 || static_cast<std::size_t>(n) > slots_.size()) return;
  // Swapping with a fresh string hands the old buffer to the temporary, which frees it;
  // clear() alone would keep the capacity.
  std::string().swap(slots_[static_cast<std::size_t>(n) - 1]);
}

std::size_t LineStore::bytesHeld() const {
  const std::size_t inlineCapacity = std::string().capacity();
  std::size_t total = 0;
  for (const auto& s : slots_) {
    if (s.capacity() > inlineCapacity) total += s.capacity() + 1;
  }
  return total;
}

}  // namespace splintra::engine
