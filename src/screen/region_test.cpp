/*
 * Checks that a rectangle of screen cells can be copied out as 16-bit words, overwritten, and put
 * back without disturbing its surroundings. The region tests share one display: they set up cells,
 * save, change or reset the screen, restore, and compare with expected cells. A restore is given
 * the same corners as its save, because the buffer holds the words alone and not where they came
 * from.
 */
#include "screen/region.h"

#include <gtest/gtest.h>

#include "screen/box.h"

namespace splintra::screen {
namespace {

// No two of the 2000 cells get the same pair of character and attribute, since the pair repeats
// only after 90 * 251 = 22590 cells, so a cell put back in the wrong place shows up. Cell 90 has
// character 33 again, but attribute 90 instead of 0.
void fillPattern() {
  for (std::size_t i = 0; i < kCellCount; ++i) {
    display().cells()[i] =
        ScreenCell{static_cast<std::uint8_t>(33 + i % 90), static_cast<std::uint8_t>(i % 251)};
  }
}

// The display outlives a single test, so it is reset before each one that uses this fixture.
class Region : public ::testing::Test {
 protected:
  void SetUp() override { display().reset(); }
};

TEST(RegionCellCount, CountsCellsOrGivesMinusOne) {
  struct Case {
    int top, left, bottom, right, expected;
  };
  // The first case is 7 rows * 43 columns. The reversed cases are off by one, where the bare
  // product would be 0 (0 * 80 for the fourth), so -1 needs a check of its own.
  const Case cases[] = {
      {12, 19, 18, 61, 301}, {1, 1, 25, 80, 2000}, {7, 7, 7, 7, 1},
      {5, 1, 4, 80, -1},     {1, 10, 25, 9, -1},   {5, 10, 4, 9, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(regionCellCount(c.top, c.left, c.bottom, c.right), c.expected)
        << c.top << "," << c.left << "-" << c.bottom << "," << c.right;
  }
}

TEST_F(Region, SavedWordsHoldCharacterLowAndAttributeHighRowByRow) {
  display().at(12, 19) = ScreenCell{0xC9, 0x4E};
  display().at(12, 20) = ScreenCell{'A', 0x1F};
  display().at(13, 19) = ScreenCell{'B', 0x00};
  RegionBuffer buffer(static_cast<std::size_t>(regionCellCount(12, 19, 18, 61)));
  saveRegion(buffer, 12, 19, 18, 61);
  ASSERT_EQ(buffer.size(), 301u);
  EXPECT_EQ(buffer[0], 0x4EC9);
  EXPECT_EQ(buffer[1], 0x1F41);
  EXPECT_EQ(buffer[43], 0x0042);  // row 13, column 19
  // Word 6 * 43 + 42 is row 18, column 61, still blank since the reset.
  EXPECT_EQ(buffer[300], 0x0720);
}

TEST_F(Region, RestoreUndoesADialogAndNothingElse) {
  fillPattern();
  const Display::Cells before = display().cells();
  RegionBuffer buffer(4000);
  buffer.resize(static_cast<std::size_t>(regionCellCount(12, 19, 18, 61)));
  saveRegion(buffer, 12, 19, 18, 61);
  EXPECT_EQ(display().cells(), before);  // saving changes nothing

  drawBox({.top = 13,
           .left = 20,
           .bottom = 17,
           .right = 60,
           .style = 2,
           .foreground = Yellow,
           .background = Red,
           .explode = -1});
  printAt("           Path name not found!", 14, 20, Yellow, Red);
  printAt("outside", 5, 5, Yellow, Red);
  // Row 12 lies in both this band and the saved region: columns 19 to 61 must come back, while the
  // rest of the row keeps attribute 00h. Hence the loop below tests for the saved region first.
  recolourRegion(10, 1, 12, 80, 0x00);

  restoreRegion(buffer, 12, 19, 18, 61);
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const ScreenCell was = before[Display::indexOf(row, column)];
      const ScreenCell is = display().at(row, column);
      if (row >= 12 && row <= 18 && column >= 19 && column <= 61) {
        ASSERT_EQ(is, was) << "restored " << row << "," << column;
      } else if (row >= 10 && row <= 12) {
        ASSERT_EQ(is.attribute, 0x00) << "recoloured " << row << "," << column;
      } else if (row == 5 && column >= 5 && column <= 11) {
        ASSERT_EQ(is.attribute, 0x4E) << "text " << row << "," << column;
      } else {
        ASSERT_EQ(is, was) << row << "," << column;
      }
    }
  }
}

TEST_F(Region, RightEdgeRegionStaysOnItsRows) {
  fillPattern();
  const Display::Cells before = display().cells();
  RegionBuffer buffer;
  saveRegion(buffer, 3, 61, 25, 80);
  ASSERT_EQ(buffer.size(), static_cast<std::size_t>(23 * 20));
  for (int row = 3; row <= 25; ++row) writeAt(std::string(20, '#'), row, 61, 0x4F);
  restoreRegion(buffer, 3, 61, 25, 80);
  EXPECT_EQ(display().cells(), before);

  // Word k is row top + k / 20, column 61 + k % 20: column 1 of the next row is not in it.
  EXPECT_EQ(buffer[20], static_cast<std::uint16_t>(before[3 * 80 + 60].character |
                                                   before[3 * 80 + 60].attribute << 8));
}

TEST_F(Region, OffScreenCellsAndShortBuffersAreNeverWrittenPast) {
  fillPattern();
  const Display::Cells before = display().cells();
  RegionBuffer buffer(2);
  // A region reaching past the bottom-right corner: the buffer grows to hold all of it.
  saveRegion(buffer, 24, 79, 26, 82);
  ASSERT_EQ(buffer.size(), 12u);
  // Counting on linearly from row 24, column 80 would reach row 25, column 1, which holds a
  // pattern cell and not this blank.
  EXPECT_EQ(buffer[2], 0x0720);  // row 24, column 81
  display().reset();
  restoreRegion(buffer, 24, 79, 26, 82);
  EXPECT_EQ(display().at(24, 79), before[23 * 80 + 78]);
  EXPECT_EQ(display().at(25, 80), before[24 * 80 + 79]);
  EXPECT_EQ(display().at(25, 1), ScreenCell{});

  // A buffer shorter than the region restores only the words it has.
  display().reset();
  const RegionBuffer shortBuffer{0x4E41, 0x4E42};
  restoreRegion(shortBuffer, 1, 1, 2, 80);
  EXPECT_EQ(display().at(1, 1), (ScreenCell{'A', 0x4E}));
  EXPECT_EQ(display().at(1, 2), (ScreenCell{'B', 0x4E}));
  EXPECT_EQ(display().at(1, 3), ScreenCell{});
}

}  // namespace
}  // namespace splintra::screen
