#include "engine/line_store.h"

#include <gtest/gtest.h>

#include <string>

namespace splintra::engine {
namespace {

TEST(LineStore, SlotsAreNumberedFromOneAndStartEmpty) {
  LineStore store(3);
  EXPECT_EQ(store.slotCount(), 3u);
  store.set(1, "one");
  store.set(3, "three");
  EXPECT_EQ(store.text(1), "one");
  EXPECT_TRUE(store.isEmpty(2));
  EXPECT_EQ(store.text(3), "three");
  EXPECT_TRUE(store.isEmpty(0));
  EXPECT_TRUE(store.isEmpty(4));  // beyond the table: nothing there
  EXPECT_EQ(store.slotCount(), 3u);
  EXPECT_THROW(store.slot(0), std::out_of_range);
}

TEST(LineStore, TellsTheFirstSlotHeld) {
  LineStore store(5000);
  EXPECT_EQ(store.firstHeld(), 0);
  store.set(4000, "late");
  store.show(130, "shown");
  EXPECT_EQ(store.firstHeld(), 130);
  store.clear(130);
  EXPECT_EQ(store.firstHeld(), 4000);
  store.clear(4000);
  EXPECT_EQ(store.firstHeld(), 0);
}

TEST(LineStore, GrowsInsteadOfDroppingALine) {
  LineStore store(3);
  store.set(2, "kept");
  store.set(5000, "far out");
  EXPECT_GE(store.slotCount(), 5000u);
  EXPECT_EQ(store.text(2), "kept");
  EXPECT_EQ(store.text(5000), "far out");
  EXPECT_TRUE(store.isEmpty(4999));
}

TEST(LineStore, EmptyingASlotReleasesItsMemory) {
  LineStore store(4);
  store.set(1, std::string(20000, 'x'));
  store.set(2, "short");
  EXPECT_GE(store.bytesHeld(), 20000u);
  store.clear(1);
  EXPECT_TRUE(store.isEmpty(1));
  EXPECT_EQ(store.bytesHeld(), 0u);  // "short" lives inside its slot
  EXPECT_EQ(store.text(2), "short");
}

// A job empties the slots of each page as it goes, in the order of its lines, while the
// lines after the page stay; a slot emptied and filled again holds its new text.
TEST(LineStore, SlotsEmptiedPageByPageLeaveTheRestIntact) {
  LineStore store(200);
  for (LineNumber n = 1; n <= 130; ++n) store.set(n, "line " + std::to_string(n));
  for (LineNumber n = 1; n <= 119; ++n) store.clear(n);
  for (LineNumber n = 1; n <= 119; ++n) EXPECT_TRUE(store.isEmpty(n)) << n;
  for (LineNumber n = 120; n <= 130; ++n) EXPECT_EQ(store.text(n), "line " + std::to_string(n));
  const std::string shown = "shown";
  store.show(3, shown);
  store.set(70, "again");
  EXPECT_EQ(store.text(3), "shown");
  EXPECT_EQ(store.text(70), "again");
  EXPECT_TRUE(store.isEmpty(4));
  store.show(70, "");  // an empty text empties the slot
  EXPECT_TRUE(store.isEmpty(70));
  store.ownTexts();
  EXPECT_NE(store.text(3).data(), shown.data());
  EXPECT_EQ(store.text(3), "shown");
}

// The copies of shown texts outlive what they showed, survive a second ownTexts, become a
// slot's own text when the slot is taken to be filled, and are given back once every slot
// that showed them is emptied.
TEST(LineStore, CopiesOfShownTextsLastUntilTheirSlotsAreEmptied) {
  LineStore store(200);
  {
    std::string mapped = "first line" + std::string(100, 'a') + "second";
    store.show(120, std::string_view(mapped).substr(0, 110));
    store.show(130, std::string_view(mapped).substr(110));
    store.set(125, "owned");
    store.ownTexts();
    mapped.assign(mapped.size(), 'X');
  }
  store.ownTexts();
  EXPECT_EQ(store.text(120), "first line" + std::string(100, 'a'));
  EXPECT_EQ(store.text(130), "second");
  EXPECT_EQ(store.text(125), "owned");
  EXPECT_GE(store.bytesHeld(), 116u);
  EXPECT_EQ(store.slot(130), "second");
  store.slot(130).append(" grown");
  EXPECT_EQ(store.text(130), "second grown");
  store.clear(120);
  store.clear(130);
  EXPECT_EQ(store.bytesHeld(), 0u);
  EXPECT_EQ(store.text(125), "owned");
}

TEST(LineStore, ReCreatingEmptiesEverySlot) {
  LineStore store;
  EXPECT_EQ(store.slotCount(), LineStore::kInitialSlots);
  store.set(7, std::string(1000, 'y'));
  store = LineStore(LineStore::kJobSlots);
  EXPECT_EQ(store.slotCount(), 4100u);
  EXPECT_TRUE(store.isEmpty(7));
  EXPECT_EQ(store.bytesHeld(), 0u);
}

}  // namespace
}  // namespace splintra::engine
