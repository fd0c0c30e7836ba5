#include "engine/line_store.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <stdexcept>

namespace splintra::engine {

namespace {

std::size_t indexOf(LineNumber n) {
  if (n < 1) throw std::out_of_range("line store slots are numbered from 1");
  return static_cast<std::size_t>(n) - 1;
}

}  // namespace

LineStore::LineStore(std::size_t slotCount) : slotCount_(slotCount) {}

LineStore::Group* LineStore::groupOf(std::size_t index) const {
  const std::size_t group = index / kGroupSlots;
  return group < groups_.size() ? groups_[group].get() : nullptr;
}

LineStore::Group& LineStore::takeGroupOf(std::size_t index) {
  if (index >= slotCount_) slotCount_ = std::max(index + 1, slotCount_ * 2);
  const std::size_t group = index / kGroupSlots;
  if (group >= groups_.size()) groups_.resize(group + 1);
  if (!groups_[group]) groups_[group] = std::make_unique<Group>();
  return *groups_[group];
}

std::string_view LineStore::text(LineNumber n) const {
  if (n < 1) return {};
  const auto index = static_cast<std::size_t>(n) - 1;
  const Group* group = groupOf(index);
  if (group == nullptr) return {};
  const std::size_t at = index % kGroupSlots;
  if (group->shown[at].data() != nullptr) return group->shown[at];
  return group->owned[at];
}

std::string& LineStore::slot(LineNumber n) {
  const std::size_t index = indexOf(n);
  Group& group = takeGroupOf(index);
  const std::size_t at = index % kGroupSlots;
  unshow(group, at);
  group.filled |= std::uint64_t{1} << at;
  return group.owned[at];
}

void LineStore::show(LineNumber n, std::string_view text) {
  const std::size_t index = indexOf(n);
  if (text.empty()) {
    // An empty text needs nothing shown: the slot is simply empty.
    if (index >= slotCount_) slotCount_ = std::max(index + 1, slotCount_ * 2);
    clear(n);
    return;
  }
  Group& group = takeGroupOf(index);
  const std::size_t at = index % kGroupSlots;
  std::string().swap(group.owned[at]);
  // A text of the store's copies is counted before the slot's own leaves them.
  if (Copies* copies = copies_.empty() ? nullptr : copiesOf(text); copies != nullptr)
    ++copies->slots;
  unshow(group, at);
  dropUnshownCopies();
  group.shown[at] = text;
  group.filled |= std::uint64_t{1} << at;
}

LineNumber LineStore::firstHeld() const {
  for (std::size_t group = 0; group < groups_.size(); ++group) {
    if (!groups_[group] || groups_[group]->filled == 0) continue;
    const auto at = static_cast<std::size_t>(std::countr_zero(groups_[group]->filled));
    return static_cast<LineNumber>(group * kGroupSlots + at + 1);
  }
  return 0;
}

LineStore::Copies* LineStore::copiesOf(std::string_view text) {
  for (Copies& copies : copies_) {
    const char* begin = copies.bytes.get();
    if (std::less_equal<>()(begin, text.data()) && std::less<>()(text.data(), begin + copies.size))
      return &copies;
  }
  return nullptr;
}

void LineStore::unshow(Group& group, std::size_t at) {
  const std::string_view text = group.shown[at];
  group.shown[at] = {};
  if (text.data() == nullptr || copies_.empty()) return;
  if (Copies* copies = copiesOf(text); copies != nullptr) --copies->slots;
}

void LineStore::dropUnshownCopies() {
  std::erase_if(copies_, [](const Copies& copies) { return copies.slots == 0; });
}

void LineStore::ownTexts() {
  dropUnshownCopies();
  // The texts held elsewhere, all copied into one block.
  Copies copies;
  for (const std::unique_ptr<Group>& group : groups_) {
    if (!group) continue;
    for (const std::string_view text : group->shown) {
      if (text.data() == nullptr || copiesOf(text) != nullptr) continue;
      copies.size += text.size();
      ++copies.slots;
    }
  }
  if (copies.slots == 0) return;
  copies.bytes = std::make_unique_for_overwrite<char[]>(copies.size);
  char* next = copies.bytes.get();
  for (const std::unique_ptr<Group>& group : groups_) {
    if (!group) continue;
    for (std::string_view& text : group->shown) {
      if (text.data() == nullptr || copiesOf(text) != nullptr) continue;
      std::memcpy(next, text.data(), text.size());
      text = {next, text.size()};
      next += text.size();
    }
  }
  copies_.push_back(std::move(copies));
}

void LineStore::clear(LineNumber n) {
  if (n < 1) return;
  const auto index = static_cast<std::size_t>(n) - 1;
  Group* group = groupOf(index);
  if (group == nullptr) return;
  const std::size_t at = index % kGroupSlots;
  unshow(*group, at);
  dropUnshownCopies();
  // Swapping with a fresh string hands the old buffer to the temporary, which frees it;
  // clear() alone would keep the capacity.
  std::string().swap(group->owned[at]);
  group->filled &= ~(std::uint64_t{1} << at);
  if (group->filled == 0) groups_[index / kGroupSlots].reset();
}

std::size_t LineStore::bytesHeld() const {
  const std::size_t inlineCapacity = std::string().capacity();
  std::size_t total = 0;
  for (const Copies& copies : copies_) total += copies.size;
  for (const std::unique_ptr<Group>& group : groups_) {
    if (!group) continue;
    for (const std::string& s : group->owned) {
      if (s.capacity() > inlineCapacity) total += s.capacity() + 1;
    }
  }
  return total;
}

}  // namespace splintra::engine
