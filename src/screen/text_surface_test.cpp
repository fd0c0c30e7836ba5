/*
 * Checks how attributes are composed, where written text lands in the cell grid, and which parts
 * of the display each operation leaves alone. Expected cells are read straight from the shared
 * display, so the surface functions are judged by their effect on it. The cases concentrate on the
 * edges: wrapping at column 80, and text that begins before the first cell or runs past the last.
 */
#include "screen/text_surface.h"

#include <gtest/gtest.h>

#include <string>

namespace splintra::screen {
namespace {

struct AttributeCase {
  std::int16_t foreground;
  std::int16_t background;
  int expected;
};

TEST(ComposeAttribute, FollowsTheBitRules) {
  // Foreground 31 gives 8Fh because bit 4 becomes blink, while 47 has bit 5 set but not bit 4 and
  // gives 0Fh. Background 17 is cut to 1, so it yields 1Fh just like background 1.
  const AttributeCase cases[] = {
      {15, 1, 0x1F},  {14, 4, 0x4E}, {15, 4, 0x4F}, {8, 0, 0x08},  {31, 0, 0x8F}, {7, 9, 0x97},
      {15, 17, 0x1F}, {20, 2, 0xA4}, {0, 0, 0x00},  {47, 0, 0x0F},  // foreground bit 5 and up
                                                                    // ignored
  };
  for (const auto& c : cases) {
    EXPECT_EQ(composeAttribute(c.foreground, c.background), c.expected)
        << "fg " << c.foreground << " bg " << c.background;
  }
}

// Each test using this fixture starts from a reset display, which the blank-cell and bell-count
// checks below rely on.
class TextSurface : public ::testing::Test {
 protected:
  void SetUp() override { display().reset(); }
  static std::string rowText(int row, int from, int to) {
    std::string s;
    for (int c = from; c <= to; ++c) s.push_back(static_cast<char>(display().at(row, c).character));
    return s;
  }
};

TEST_F(TextSurface, WriteAtWrapsFromColumn80ToTheNextRow) {
  placeCursor(5, 7);
  writeAt("abc", 1, 79, 0x1F);
  EXPECT_EQ(display().at(1, 79), (ScreenCell{'a', 0x1F}));
  EXPECT_EQ(display().at(1, 80), (ScreenCell{'b', 0x1F}));
  EXPECT_EQ(display().at(2, 1), (ScreenCell{'c', 0x1F}));
  // The neighbours on both sides must stay blank, which shows that exactly three cells were
  // stored.
  EXPECT_EQ(display().at(2, 2), ScreenCell{});
  EXPECT_EQ(display().at(1, 78), ScreenCell{});
  // The cursor is not part of writing.
  EXPECT_EQ(display().cursor().row, 5);
  EXPECT_EQ(display().cursor().column, 7);
}

TEST_F(TextSurface, WriteAtNeverStoresOutsideTheScreen) {
  const Display::Cells before = display().cells();
  writeAt("", 3, 3, 0x4E);
  EXPECT_EQ(display().cells(), before);

  // Past the last cell: only row 25, columns 79 and 80 are written.
  writeAt("WXYZ", 25, 79, 0x4E);
  EXPECT_EQ(rowText(25, 78, 80), " WX");
  // Before the first cell: only what lands from row 1, column 1 on.
  writeAt("abcd", 1, -1, 0x4E);
  EXPECT_EQ(rowText(1, 1, 3), "cd ");
  int written = 0;
  // Counts the attribute over the whole screen to catch stray writes elsewhere: W and X at the end
  // plus c and d at the start make 4.
  for (const ScreenCell& cell : display().cells()) written += cell.attribute == 0x4E;
  EXPECT_EQ(written, 4);
}

TEST_F(TextSurface, PrintAtComposesTheAttributeAndKeepsTheHighBitOfTheText) {
  // Codes above 7Fh are negative where char is signed, so they must reach the cell as the same
  // unsigned byte.
  printAt("\xB3\xC4x", 24, 2, Yellow, Red);
  EXPECT_EQ(display().at(24, 2), (ScreenCell{0xB3, 0x4E}));
  EXPECT_EQ(display().at(24, 3), (ScreenCell{0xC4, 0x4E}));
  EXPECT_EQ(display().at(24, 4), (ScreenCell{'x', 0x4E}));
}

TEST_F(TextSurface, ClearScreenBlanksEveryCellAndHomesTheCursor) {
  // Both states are tried, because a clear that forced the cursor on or off would still pass with
  // one of them.
  for (bool visible : {false, true}) {
    printAt("text", 10, 10, BrightWhite, Blue);
    // The very last cell is dirtied too, so a fill that stopped short would be noticed.
    display().at(25, 80) = ScreenCell{'z', 0x8F};
    placeCursor(23, 1);
    setCursorVisible(visible);
    clearScreen();
    for (const ScreenCell& cell : display().cells()) ASSERT_EQ(cell, (ScreenCell{32, 0x07}));
    EXPECT_EQ(display().cursor().row, 1);
    EXPECT_EQ(display().cursor().column, 1);
    EXPECT_EQ(display().cursor().visible, visible);
  }
}

TEST_F(TextSurface, CursorOperationsChangeOnlyWhatTheyName) {
  placeCursor(23, 1);
  setCursorVisible(false);
  EXPECT_EQ(display().cursor().row, 23);
  EXPECT_EQ(display().cursor().column, 1);
  EXPECT_FALSE(display().cursor().visible);
  setCursorVisible(true);
  EXPECT_EQ(display().cursor().row, 23);
  EXPECT_TRUE(display().cursor().visible);
  setCursorShape(CursorShape::Block);
  EXPECT_EQ(cursorShape(), CursorShape::Block);
  soundBell();
  EXPECT_EQ(display().bellsRung(), 1);
}

}  // namespace
}  // namespace splintra::screen
