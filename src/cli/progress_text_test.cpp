#include "cli/progress_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/grouped_number.h"

namespace splintra::cli {
namespace {

TEST(ProgressTextTest, CountsBarAndPercentage) {
  const struct {
    ProgressFigures figures;
    int width;
    const char* text;
  } cases[] = {
      {{"Reading", 0, 0, 0, 0}, 79, "Reading  0 bytes  0 lines"},
      {{"Reading", 1, 0, 1, 0}, 79, "Reading  1 byte  1 line"},
      {{"Reading", 2000, 0, 1234567, 0}, 79, "Reading  1,234,567 bytes  2,000 lines"},
      {{"Examining", 0, 0, 0, 0}, 79, "Examining  0 lines"},
      {{"Examining", 1, 0, 0, 1000},
       79,
       "Examining  1 line                 [.....................................]    0%"},
      {{"Examining", 1500, 0, 500, 1000},
       79,
       "Examining  1,500 lines            [##################...................]   50%"},
      {{"Splitting", 60, 1, 250, 1000},
       79,
       "Splitting  60 lines  1 page       [#########............................]   25%"},
      {{"Splitting", 4019, 67, 1000, 1000},
       79,
       "Splitting  4,019 lines  67 pages  [#####################################]  100%"},
      {{"Splitting", 4019, 67, 1000, 1000},
       200,
       "Splitting  4,019 lines  67 pages  [########################################]  100%"},
      // Too narrow for 10 characters of bar: the percentage alone, and then cut.
      {{"Splitting", 10, 0, 3, 10}, 50, "Splitting  10 lines                30%"},
      {{"Splitting", 10, 0, 3, 10}, 15, "Splitting  10 l"},
      // A pass that reads more than the size at open fills the bar and no more.
      {{"Splitting", 10, 0, 20, 10}, 52, "Splitting  10 lines               [##########]  100%"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(progressText(c.figures, c.width), c.text)
        << c.figures.pass << " " << c.figures.lines << " " << c.width;
  }
}

// Where the pages in all are known, the line says how many of them are begun, and the bar
// keeps its place through the pass however long the counts grow.
TEST(ProgressTextTest, PagesBegunOfThePagesInAll) {
  std::size_t start = std::string::npos;
  for (const std::uint64_t pages : {1u, 999u, 208334u}) {
    const ProgressFigures figures{"Splitting", pages * 60, pages, pages * 10, 208334 * 10, 208334};
    const std::string text = progressText(figures, 120);
    EXPECT_NE(text.find(engine::groupedNumber(pages) + " of 208,334 pages"), std::string::npos)
        << text;
    if (start == std::string::npos) start = text.find('[');
    EXPECT_EQ(text.find('['), start) << text;
  }
}

// From the first line to the last, on one terminal, the bar starts in the same column and
// has the same width; only its filling grows with the bytes.
TEST(ProgressTextTest, TheBarKeepsItsPlaceAndWidthThroughAPass) {
  std::size_t start = std::string::npos;
  std::size_t length = 0;
  std::size_t filled = 0;
  for (std::uint64_t line = 1; line <= 4019; ++line) {
    const ProgressFigures figures{"Splitting", line, line / 60, line * 100, 401900};
    const std::string text = progressText(figures, 79);
    const std::size_t open = text.find('[');
    const std::size_t close = text.find(']');
    ASSERT_NE(close, std::string::npos) << text;
    if (line == 1) {
      start = open;
      length = close - open;
    }
    EXPECT_EQ(open, start) << text;
    EXPECT_EQ(close - open, length) << text;
    EXPECT_EQ(text.size(), 79u) << text;
    const auto hashes = static_cast<std::size_t>(std::count(text.begin(), text.end(), '#'));
    EXPECT_GE(hashes, filled) << text;
    filled = hashes;
  }
  EXPECT_EQ(filled, length - 1);
}

}  // namespace
}  // namespace splintra::cli
