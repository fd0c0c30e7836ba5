/*
 * Checks the exact cells that the main screen's drawing functions and the progress reports write,
 * and the cells they leave alone. The display is shared, so each test starts by filling it with
 * '#', lets the code draw, and compares a snapshot by row and column range. A '#' beside an
 * expected text therefore shows that the write stopped there.
 */
#include "ui/main_screen.h"

#include <gtest/gtest.h>

#include "testing/file_helpers.h"
#include "testing/scratch_directory.h"
#include "testing/screen_fixtures.h"
#include "ui/build_settings.h"
#include "ui/progress_screen.h"

namespace splintra::ui {
namespace {

using namespace test;

class MainScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen::display().reset();
    // Mark every cell, so that what a write leaves alone shows.
    screen::display().cells().fill(screen::ScreenCell{'#', 0x07});
  }
  void TearDown() override { screen::display().reset(); }
  Snapshot now() const { return Snapshot::of(screen::display()); }
};

TEST_F(MainScreenTest, AdvertRowsArePaddedToTheWidthOfEachOccasion) {
  const std::string line1(advertLines()[0]);
  const struct {
    AdvertOccasion occasion;
    int width;
  } cases[] = {
      {AdvertOccasion::PrefixEntry, 52},          {AdvertOccasion::TagEntry, 39},
      {AdvertOccasion::SplitStarted, 41},         {AdvertOccasion::AfterOverwriteBox, 41},
      {AdvertOccasion::AfterPathNotFoundBox, 40}, {AdvertOccasion::AfterTooLargeBox, 53},
  };
  for (const auto& [occasion, width] : cases) {
    // The refill is needed in each round: PrefixEntry blanks row 16 up to column 76, so without it
    // the check that TagEntry leaves column 64 alone would find a blank.
    SetUp();
    redrawAdvertRows(occasion);
    const Snapshot s = now();
    EXPECT_EQ(s.text(16, 25, 24 + width), filled(line1, static_cast<std::size_t>(width)));
    EXPECT_EQ(s.attributes(16, 25, 24 + width), repeated(kPanel, width));
    EXPECT_EQ(s.at(16, 25 + width).character, '#') << width;
    EXPECT_EQ(s.at(16, 24).character, '#');
    // Lines 2 and 3 keep their columns; the ten cells before them are blanked as well.
    EXPECT_EQ(s.text(17, 19, 71), filled(std::string(10, ' ') + std::string(advertLines()[1]), 53));
    EXPECT_EQ(s.text(18, 16, 68), filled(std::string(10, ' ') + std::string(advertLines()[2]), 53));
    EXPECT_EQ(s.at(17, 18).character, '#');
    EXPECT_EQ(s.at(17, 72).character, '#');
    EXPECT_EQ(s.at(18, 15).character, '#');
    EXPECT_EQ(s.at(18, 69).character, '#');
    EXPECT_EQ(s.text(19, 1, 80), std::string(80, '#'));
  }
}

TEST_F(MainScreenTest, PadRightNeverCutsALongerText) {
  EXPECT_EQ(padRight("abc", 5), "abc  ");
  EXPECT_EQ(padRight("abcdef", 5), "abcdef");
  EXPECT_EQ(countText(0), " 0");
  EXPECT_EQ(countText(4019), " 4019");
}

TEST_F(MainScreenTest, ProcessingPanelCoversTheFormInItsOrder) {
  drawProcessingPanel("C:\\DOCS\\REPORT.TXT");
  const Snapshot s = now();
  // The label and its blanks reach column 50, the path's blanking column 54.
  EXPECT_EQ(s.text(9, 5, 55),
            "#Searching File:  C:\\DOCS\\REPORT.TXT" + std::string(14, ' ') + "#");
  EXPECT_EQ(s.text(10, 5, 54), "#" + filled("Line Count:", 48) + "#");
  EXPECT_EQ(s.text(11, 5, 54), "#" + filled("", 48) + "#");
  EXPECT_EQ(s.text(12, 5, 66), "#" + filled("", 60) + "#");
}

// Reports the flow's test does not reach: a name shorter than 12 is padded, and the
// examination and the splitting counts stand one column apart.
TEST_F(MainScreenTest, ProgressReportsWriteAtTheirColumns) {
  ProgressScreen progress;
  progress.deletingFile("AB.ASC");
  EXPECT_EQ(now().text(24, 1, 24), "#Deleting: AB.ASC      #");
  EXPECT_EQ(now().attributes(24, 2, 23), repeated(kHighlight, 22));

  // The 31 blanks wipe the deletion line and stay behind as the gaps around the page file's name
  // checked last.
  progress.examineStarted("IN.TXT");
  EXPECT_EQ(now().text(24, 1, 32), filled(" Initializing", 31) + "#");
  EXPECT_EQ(now().attributes(24, 1, 31), repeated(kStatus, 31));
  progress.lineCounted(4020);
  EXPECT_EQ(now().text(10, 17, 23), "# 4020#");
  progress.splitStarted("IN.TXT");
  EXPECT_EQ(now().text(10, 17, 28), "#" + filled("", 10) + "#");
  // The count's blank lands in column 17 and the 7 in column 18; column 19 is blank because
  // splitStarted cleared columns 18 to 27.
  progress.lineRead(7);
  EXPECT_EQ(now().text(10, 16, 19), "# 7 ");
  // This report writes the name alone, from column 16. The label comes from splitStarted and the
  // blanks in columns 14, 15 and 25 from examineStarted, so the calls above must keep their order.
  progress.pageFileStarted("IN001.ASC");
  EXPECT_EQ(now().text(24, 2, 25), "Output File:  IN001.ASC ");
}

}  // namespace
}  // namespace splintra::ui
