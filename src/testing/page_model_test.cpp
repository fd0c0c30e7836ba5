// The page model is the oracle of the engine's page tests, the whole-program tests and the
// fuzz target: a slip in it would be copied into every expectation, so it is held here to
// the layout's own figures.

#include "testing/page_model.h"

#include <gtest/gtest.h>

#include <string>

namespace splintra::engine::reference {
namespace {

// Holds the model to figures written out by hand: header columns, file names, line ranges and page
// bytes. The last two tests run whole jobs on a Folder, a map in memory, so nothing here touches
// the disk. They build expected pages with jobPage and finalPage, so they lean on the earlier
// tests for the bytes and themselves check names, numbering and leftovers.
std::string blanks(int n) {
  return std::string(static_cast<std::size_t>(n), ' ');
}

TEST(PageModel, HeaderLinesFollowTheLayout) {
  // Odd lengths show the rounding: 5 gives 75 / 2 = 37 and a half, which moves up to the even 38,
  // while 3 gives 38 and a half and stays at 38. Length 30 gives exactly 25, which stays odd
  // because there is no half to settle.
  const int columns[][2] = {{0, 40}, {1, 40}, {3, 38},  {4, 38}, {5, 38},
                            {7, 36}, {9, 36}, {29, 26}, {30, 25}};
  for (const auto& [length, column] : columns) {
    EXPECT_EQ(tagColumn(static_cast<std::size_t>(length)), column) << "length " << length;
  }
  struct Case {
    std::string tag;
    int page;
    std::string line;
  };
  // The last two cases straddle the limit. Sixty characters start at column 10 and end at 69, so
  // the label still fits on the line; sixty-two start at column 9 and end at 70, which pushes the
  // label to a line of its own.
  const Case cases[] = {
      {"", 1, blanks(69) + "Page 1"},
      {"ABCDE", 3, blanks(37) + "ABCDE" + blanks(27) + "Page 3"},
      {"Quarterly", 10, blanks(35) + "Quarterly" + blanks(25) + "Page 10"},
      {std::string(30, 'x'), 66, blanks(24) + std::string(30, 'x') + blanks(15) + "Page 66"},
      {std::string(60, 't'), 2, blanks(9) + std::string(60, 't') + "Page 2"},
      {std::string(62, 't'), 2, blanks(8) + std::string(62, 't') + "\r\n" + blanks(69) + "Page 2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(headerLine(c.tag, c.page), c.line) << "tag '" << c.tag << "'";
    EXPECT_EQ(headerBlock(c.tag, c.page), "\r\n" + c.line + "\r\n\r\n") << "tag '" << c.tag << "'";
  }
}

TEST(PageModel, NamesAndTheSet) {
  EXPECT_EQ(regularPageName("ABC", 1), "ABC001.ASC");
  EXPECT_EQ(regularPageName("ABC", 10), "ABC010.ASC");
  EXPECT_EQ(regularPageName("ABCDE", 66), "ABCDE066.ASC");
  EXPECT_EQ(temporaryPageName("ABC"), "ABC068.ASC");
  // From 100 up the extra zero depends on the squeezed length: ABCD makes 4 + 4 = 8 characters and
  // gets it, ABCDE would make 9 and does not. "AB DE" loses its blank first, so it counts as four.
  const std::pair<std::pair<const char*, int>, const char*> finals[] = {
      {{"ABC", 3}, "ABC003.ASC"},       {{"ABC", 67}, "ABC067.ASC"},
      {{"ABC", 100}, "ABC0100.ASC"},    {{"A C", 5}, "AC005.ASC"},
      {{"ABCD", 100}, "ABCD0100.ASC"},  {{"ABCDE", 100}, "ABCDE100.ASC"},
      {{"AB DE", 103}, "ABDE0103.ASC"},
  };
  for (const auto& [input, name] : finals) {
    EXPECT_EQ(finalPageName(input.first, input.second), name);
  }
  // AB.ASC belongs because the star may match nothing. ABCDEFGHI has nine characters before the
  // dot, and AB.X.ASC has a second dot.
  const std::pair<const char*, bool> inSetOfAB[] = {
      {"AB001.ASC", true}, {"ABOUT.ASC", true},      {"AB.ASC", true},    {"AB001.TXT", false},
      {"A001.ASC", false}, {"ABCDEFGHI.ASC", false}, {"AB.X.ASC", false}, {"AB001", false},
  };
  for (const auto& [name, inSet] : inSetOfAB) EXPECT_EQ(inOutputSet(name, "AB"), inSet) << name;
}

TEST(PageModel, LinesOfEachPage) {
  const std::pair<int, LineSpan> regular[] = {
      {1, {1, 59}}, {2, {60, 119}}, {10, {540, 599}}, {66, {3900, 3959}}};
  for (const auto& [page, span] : regular) {
    EXPECT_EQ(regularPageLines(page).first, span.first) << "page " << page;
    EXPECT_EQ(regularPageLines(page).last, span.last) << "page " << page;
  }
  const std::pair<int, LineSpan> remainders[] = {{0, {1, 0}},       {59, {1, 59}},
                                                 {60, {60, 60}},    {119, {60, 119}},
                                                 {120, {120, 120}}, {4019, {3960, 4019}}};
  for (const auto& [total, span] : remainders) {
    EXPECT_EQ(remainderLines(total).first, span.first) << total << " lines";
    EXPECT_EQ(remainderLines(total).last, span.last) << total << " lines";
  }
}

TEST(PageModel, PageBytes) {
  const std::string block = "\r\n" + blanks(39) + "T" + blanks(29) + "Page 2\r\n\r\n";
  // The empty body line and the bare LF inside a line both pass through unchanged.
  EXPECT_EQ(regularPage("T", 2, {"a", "", "b\nc"}), block + "a\r\n\r\nb\nc\r\n\r\n\r\n\r\n");
  EXPECT_EQ(finalPage("T", 2, {"A", "", "B"}), block + "\r\n\r\nA\r\nB\r\n\r\n\r\n\r\n");
  // With only empty lines left over, the body is just the two separating lines, followed by the
  // three that end the page.
  EXPECT_EQ(finalPage("T", 2, {"", ""}), block + "\r\n\r\n\r\n\r\n\r\n");
  // Empty lines are dropped from the remainder but kept from the earlier file.
  EXPECT_EQ(finalPage("T", 2, {"A"}, {"OLD", ""}), block + "OLD\r\n\r\n\r\n\r\nA\r\n\r\n\r\n\r\n");
}

// The folder after a job: which names it holds and the number the final page takes.
TEST(PageModel, ExpectedJobNumbersTheFinalPage) {
  struct Case {
    const char* what;
    Folder before;
    const char* prefix;
    int lines;
    std::vector<std::string> written;
    int finalNumber;
  };
  // The final number comes from a count that includes the temporary file. With ABOUT.ASC and 70
  // lines the set is AB001, ABOUT and AB068, so the final page is 3 and number 2 stays unused.
  // With a stray ABC003 the count is also 3, but that name is taken, so 4 follows. A.B068.ASC has
  // two dots and is not counted, so 0 is raised to 1.
  const Case cases[] = {
      {"the worked example", {}, "ABC", 130, {"ABC001.ASC", "ABC002.ASC", "ABC003.ASC"}, 3},
      {"an empty input", {}, "ABC", 0, {"ABC001.ASC"}, 1},
      {"another file of the set",
       {{"ABOUT.ASC", "about"}},
       "AB",
       70,
       {"AB001.ASC", "AB003.ASC"},
       3},
      {"a taken number", {{"ABC003.ASC", "stray"}}, "ABC", 70, {"ABC001.ASC", "ABC004.ASC"}, 4},
      {"a dot in the prefix counts nothing", {}, "A.B", 3, {"A.B001.ASC"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Lines lines;
    for (int n = 1; n <= c.lines; ++n) lines.push_back("L" + std::to_string(n));
    const ExpectedJob job = expectedJob(c.before, c.prefix, "T", lines);
    ASSERT_TRUE(job.numberFound);
    EXPECT_EQ(job.written, c.written);
    Folder expected = c.before;
    // Indexing only adds the name; equal sizes plus the lookups by at below then prove that the
    // folder holds no other file.
    for (const auto& name : c.written) expected[name];
    ASSERT_EQ(job.folder.size(), expected.size());
    for (const auto& [name, bytes] : c.before) EXPECT_EQ(job.folder.at(name), bytes) << name;
    // Regular pages as they come, and the final page under its own number.
    for (std::size_t i = 0; i + 1 < c.written.size(); ++i) {
      EXPECT_EQ(job.folder.at(c.written[i]), jobPage("T", lines, static_cast<int>(i) + 1));
    }
    // finalNumber is above the regular page count in each case, so jobPage takes its final-page
    // branch.
    EXPECT_EQ(job.folder.at(c.written.back()), jobPage("T", lines, c.finalNumber));
  }
}

TEST(PageModel, ExpectedJobAppendsToALeftoverAndRunsOutOfNumbers) {
  const Lines lines{"L1", "", "L3"};
  // Three lines fill no regular page, so the temporary file is the whole set and the number is 1.
  // Its old text ends at the 0x1A byte, which drops " rest" but keeps OLD3 without a line end.
  const ExpectedJob leftover =
      expectedJob({{"ABC068.ASC", "OLD1\r\n\r\nOLD3\x1a rest"}}, "ABC", "T", lines);
  EXPECT_EQ(leftover.folder,
            (Folder{{"ABC001.ASC", finalPage("T", 1, {"L1", "L3"}, {"OLD1", "", "OLD3"})}}));

  Folder full;
  for (int page = 1; page <= 999; ++page) {
    // Number 68 is left out because it is the temporary name, which the final page may take. The
    // 998 files and the temporary one count as 999, that name is taken, and the search passes the
    // limit.
    if (page != 68) full[finalPageName("ABC", page)] = "other";
  }
  EXPECT_FALSE(expectedJob(full, "ABC", "T", lines).numberFound);
}

}  // namespace
}  // namespace splintra::engine::reference
