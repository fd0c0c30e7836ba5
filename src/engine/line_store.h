#pragma once
// The table of input lines the engine keeps between reading a line and writing it to a
// page file. Slots are numbered from 1; an empty slot and a slot holding an empty line are
// the same thing. The table grows when a slot beyond its end is filled, so no line is
// ever dropped; emptying a slot gives its text's memory back.
//
// A slot holds its own copy of a text, or shows text that lives elsewhere (a line in a
// mapped input) without copying it; ownTexts() turns every such slot into a copy before
// that text goes away. The copies are made in one block of the store's, which each such
// slot then shows (a job's last lines cost one allocation, not one each); the block is
// given back once no slot shows it, and a slot taken to be filled in place gets its copy
// as a text of its own.
//
// Slots are kept in groups of 16, each taken when one of its slots is filled and given back
// once all of its slots are emptied again. A job empties the slots of each page as the page
// is written, so the splitting pass of a whole input holds only the groups of the page in
// hand: the same little memory serves page after page, instead of a table for every line
// of the input that the process must fault in page by page. A group is small (under 800
// bytes), so that the few lines a short job keeps for its final page take little of it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/line_reader.h"

namespace splintra::engine {

using LineNumber = std::int32_t;

class LineStore {
 public:
  // Slots at program start, and the size the examination pass re-creates the store with.
  static constexpr std::size_t kInitialSlots = 5000;
  static constexpr std::size_t kJobSlots = 4100;

  explicit LineStore(std::size_t slotCount = kInitialSlots);

  std::size_t slotCount() const { return slotCount_; }

  // The text of slot n; empty for a slot that was never filled or lies beyond the table.
  std::string_view text(LineNumber n) const;
  bool isEmpty(LineNumber n) const { return text(n).empty(); }

  // Slot n itself, to be filled in place; the table grows to hold it. n must be 1 or more.
  std::string& slot(LineNumber n);
  void set(LineNumber n, std::string_view text) { slot(n).assign(text); }
  // Slot n shows text, which stays valid until the slot is changed or ownTexts() is called.
  void show(LineNumber n, std::string_view text);
  // Every slot that shows text held elsewhere takes its own copy of it, in the store's block.
  void ownTexts();

  // Empties slot n and releases the memory its text held.
  void clear(LineNumber n);

  // The lowest slot filled or shown since it was last emptied, or 0 when there is none:
  // every slot below it is empty.
  LineNumber firstHeld() const;

  // Heap memory held by the texts of all slots, the block of copies among them (not
  // counting the table itself).
  std::size_t bytesHeld() const;

 private:
  static constexpr std::size_t kGroupSlots = 16;
  struct Group {
    std::string owned[kGroupSlots];
    std::string_view shown[kGroupSlots];  // non-null where a slot shows text held elsewhere
    std::uint64_t filled = 0;             // a bit per slot filled or shown since it was emptied
  };
  // The group of the slot at index, when it is held; else null.
  Group* groupOf(std::size_t index) const;
  // The group of the slot at index, taken when it is not held; the table grows to hold it.
  Group& takeGroupOf(std::size_t index);
  // Slot at of group stops showing what it showed; the block of copies goes once no slot
  // shows it.
  void unshow(Group& group, std::size_t at);
  bool inCopies(std::string_view text) const;
  // The table has slotCount_ slots; memory is taken only for the groups that hold a filled
  // slot (groups_ may be shorter than the table needs).
  std::size_t slotCount_ = 0;
  std::vector<std::unique_ptr<Group>> groups_;
  std::unique_ptr<char[]> copies_;  // the texts ownTexts() copied, one after the other
  std::size_t copiesSize_ = 0;
  std::size_t copiesShown_ = 0;  // the slots that show a text in copies_
};

}  // namespace splintra::engine
