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
  // At least doubles the count: filling slot 4 of a table of 3 gives 6 slots, while slot 5000
  // gives exactly 5000.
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

bool LineStore::inCopies(std::string_view text) const {
  // Only a text of one byte or more is ever shown, so one in the block starts before its end.
  return copies_ != nullptr && !std::less<const char*>()(text.data(), copies_.get()) &&
         std::less<const char*>()(text.data(), copies_.get() + copiesSize_);
}

void LineStore::unshow(Group& group, std::size_t at) {
  if (inCopies(group.shown[at]) && --copiesShown_ == 0) {
    copies_.reset();
    copiesSize_ = 0;
  }
  group.shown[at] = {};
}

std::string& LineStore::slot(LineNumber n) {
  const std::size_t index = indexOf(n);
  Group& group = takeGroupOf(index);
  const std::size_t at = index % kGroupSlots;
  // A copy of the store's becomes the slot's own text, as it was before ownTexts() moved it.
  if (inCopies(group.shown[at])) group.owned[at].assign(group.shown[at]);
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
  unshow(group, at);
  group.shown[at] = text;
  group.filled |= std::uint64_t{1} << at;
}

LineNumber LineStore::firstHeld() const {
  for (std::size_t group = 0; group < groups_.size(); ++group) {
    if (!groups_[group] || groups_[group]->filled == 0) continue;
    // The lowest set bit is the lowest held slot: slot 130 has index 129, thus group 2 and bit 1,
    // and 2 * 64 + 1 + 1 gives 130 back.
    const auto at = static_cast<std::size_t>(std::countr_zero(groups_[group]->filled));
    return static_cast<LineNumber>(group * kGroupSlots + at + 1);
  }
  return 0;
}

void LineStore::ownTexts() {
  std::size_t total = 0;
  std::size_t shown = 0;
  for (const std::unique_ptr<Group>& group : groups_) {
    if (!group) continue;
    for (const std::string_view text : group->shown) {
      if (text.data() == nullptr) continue;
      total += text.size();
      ++shown;
    }
  }
  if (shown == 0) return;
  // Every text shown is copied, those in the old block too, before the old block goes.
  auto copies = std::make_unique_for_overwrite<char[]>(total);
  char* to = copies.get();
  for (const std::unique_ptr<Group>& group : groups_) {
    if (!group) continue;
    for (std::string_view& text : group->shown) {
      if (text.data() == nullptr) continue;
      std::memcpy(to, text.data(), text.size());
      text = {to, text.size()};
      to += text.size();
    }
  }
  copies_ = std::move(copies);
  copiesSize_ = total;
  copiesShown_ = shown;
}

void LineStore::clear(LineNumber n) {
  if (n < 1) return;
  const auto index = static_cast<std::size_t>(n) - 1;
  Group* group = groupOf(index);
  if (group == nullptr) return;
  const std::size_t at = index % kGroupSlots;
  unshow(*group, at);
  // Swapping with a fresh string hands the old buffer to the temporary, which frees it;
  // clear() alone would keep the capacity.
  std::string().swap(group->owned[at]);
  group->filled &= ~(std::uint64_t{1} << at);
  if (group->filled == 0) groups_[index / kGroupSlots].reset();
}

std::size_t LineStore::bytesHeld() const {
  const std::size_t inlineCapacity = std::string().capacity();
  std::size_t total = copiesSize_;
  for (const std::unique_ptr<Group>& group : groups_) {
    if (!group) continue;
    for (const std::string& s : group->owned) {
      if (s.capacity() > inlineCapacity) total += s.capacity() + 1;
    }
  }
  return total;
}

}  // namespace splintra::engine
