#include "engine/line_store.h"

#include <algorithm>
#include <stdexcept>

namespace splintra::engine {

LineStore::LineStore(std::size_t slotCount) : slotCount_(slotCount) {}

std::string_view LineStore::text(LineNumber n) const {
  if (n < 1 || static_cast<std::size_t>(n) > slots_.size()) return {};
  const auto index = static_cast<std::size_t>(n) - 1;
  if (shown_[index].data() != nullptr) return shown_[index];
  return slots_[index];
}

void LineStore::growTo(std::size_t index) {
  if (index >= slotCount_) slotCount_ = std::max(index + 1, slotCount_ * 2);
  if (index < slots_.size()) return;
  // A job fills the table from its first slot on, so memory is taken in steps that double
  // (never past the table's size): a short job touches only the few pages its lines need.
  constexpr std::size_t kFirstStep = 256;
  const std::size_t size =
      std::min(slotCount_, std::max({index + 1, 2 * slots_.size(), kFirstStep}));
  slots_.resize(size);
  shown_.resize(size);
}

std::string& LineStore::slot(LineNumber n) {
  if (n < 1) throw std::out_of_range("line store slots are numbered from 1");
  const auto index = static_cast<std::size_t>(n) - 1;
  growTo(index);
  shown_[index] = {};
  return slots_[index];
}

void LineStore::show(LineNumber n, std::string_view text) {
  if (n < 1) throw std::out_of_range("line store slots are numbered from 1");
  const auto index = static_cast<std::size_t>(n) - 1;
  growTo(index);
  std::string().swap(slots_[index]);
  // An empty text needs nothing shown: the slot is simply empty.
  shown_[index] = text.empty() ? std::string_view() : text;
}

void LineStore::ownTexts() {
  for (std::size_t index = 0; index < shown_.size(); ++index) {
    if (shown_[index].data() == nullptr) continue;
    slots_[index].assign(shown_[index]);
    shown_[index] = {};
  }
}

void LineStore::clear(LineNumber n) {
  if (n < 1 || static_cast<std::size_t>(n) > slots_.size()) return;
  const auto index = static_cast<std::size_t>(n) - 1;
  shown_[index] = {};
  // Swapping with a fresh string hands the old buffer to the temporary, which frees it;
  // clear() alone would keep the capacity.
  std::string().swap(slots_[index]);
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
