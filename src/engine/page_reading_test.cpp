#include "engine/page_reading.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/engine_fixtures.h"
#include "testing/page_model.h"

namespace splintra::engine {
namespace {

namespace ref = reference;

// What a page's bytes read as: the layout's faults, the body's size and the marks of a final
// page, over pages built by the layout and then broken in one way each.
TEST(PageReadingTest, ReadsThePageLayoutAndNamesWhatBreaksIt) {
  const std::string regular = ref::regularPage("Quarterly", 2, test::numberedRange(60, 119));
  const std::string final = ref::pageBytes(ref::headerLine("Q", 3), {"", "", "a", "", "b"});
  const std::string dosFinal = ref::pageBytes(ref::headerLine("Q", 3), {"", "", "a", "b"});
  const std::string lf = [&] {
    std::string text = regular;
    std::string out;
    for (char c : text)
      if (c != '\r') out += c;
    return out;
  }();
  struct Case {
    const char* what;
    std::string bytes;
    PageFault fault;
    std::uint64_t bodyLines;
    bool twoEmpty;
    bool emptyAfterTwo;
  };
  const Case cases[] = {
      {"regular", regular, PageFault::None, 60, false, false},
      {"final with an empty line", final, PageFault::None, 5, true, true},
      {"final without", dosFinal, PageFault::None, 4, true, false},
      {"final of no line", ref::pageBytes(ref::headerLine("", 1), {"", ""}), PageFault::None, 2,
       true, false},
      {"empty file", "", PageFault::Empty, 0, false, false},
      {"LF line ends", lf, PageFault::LfLineEnds, 0, false, false},
      {"cut inside a line", regular.substr(0, regular.find("L90") + 2), PageFault::NoLineEnd, 0,
       false, false},
      {"cut between CR and LF", regular.substr(0, regular.size() - 1), PageFault::NoLineEnd, 0,
       false, false},
      {"cut at a line end", regular.substr(0, regular.size() - 2), PageFault::NoTrailer, 0, false,
       false},
      {"no header block", "L1\r\n\r\n\r\n\r\n", PageFault::NoHeaderBlock, 0, false, false},
      {"no label", "\r\n" + std::string(69, ' ') + "Pg 2\r\n\r\n\r\n\r\n\r\n", PageFault::NoLabel,
       0, false, false},
      {"label at column 69", "\r\n" + std::string(68, ' ') + "Page 2\r\n\r\n\r\n\r\n\r\n",
       PageFault::NoLabel, 0, false, false},
      {"a CR inside a line", ref::pageBytes(ref::headerLine("", 1), {"a\rb", "c\r"}),
       PageFault::None, 2, false, false},
      {"header only", "\r\n" + ref::headerLine("", 1) + "\r\n", PageFault::NoTrailer, 0, false,
       false},
  };
  for (const Case& c : cases) {
    const PageReading reading = readPage(c.bytes);
    EXPECT_EQ(reading.fault, c.fault) << c.what;
    if (c.fault != PageFault::None) {
      EXPECT_FALSE(pageFaultText(reading).empty()) << c.what;
      continue;
    }
    EXPECT_EQ(reading.bodyLines, c.bodyLines) << c.what;
    EXPECT_EQ(reading.opensWithTwoEmptyLines, c.twoEmpty) << c.what;
    EXPECT_EQ(reading.emptyLineAfterTwo, c.emptyAfterTwo) << c.what;
  }
  const PageReading page = readPage(regular);
  EXPECT_EQ(page.label, 2u);
  EXPECT_EQ(tagIn(page.tagColumns), "Quarterly");
  EXPECT_EQ(tagStart(page.tagColumns), 36);
}

// Only CR LF ends a line: a lone LF (text of a line under DOS line rules) and a lone CR (under
// Linux line rules), also one right before the line's CR LF, are text of their line.
TEST(PageReadingTest, ALoneLfOrCrIsText) {
  const std::string page = ref::pageBytes(ref::headerLine("", 1), {"a\nb", "\nc\r", "\rd\re"});
  const PageReading reading = readPage(page);
  ASSERT_EQ(reading.fault, PageFault::None);
  EXPECT_EQ(reading.bodyLines, 3u);
  std::string out;
  appendLines(reading.body, false, out);
  EXPECT_EQ(out, "a\nb\n\nc\r\n\rd\re\n");
  out.clear();
  appendLines(reading.body, true, out);
  EXPECT_EQ(out, "a\nb\r\n\nc\r\r\n\rd\re\r\n");
}

// A tag stands where its length puts it, blanks of its own around it or not.
TEST(PageReadingTest, TagMustBeCentred) {
  const auto columns = [](int blanks, std::string_view tag) {
    std::string text(static_cast<std::size_t>(blanks), ' ');
    text += tag;
    text.resize(69, ' ');
    return text;
  };
  EXPECT_TRUE(tagCentred(columns(35, "Quarterly")));
  EXPECT_TRUE(tagCentred(columns(69, "")));
  EXPECT_TRUE(tagCentred(ref::headerLine(" ab ", 1).substr(0, 69)));
  EXPECT_TRUE(tagCentred(ref::headerLine("  x", 1).substr(0, 69)));
  EXPECT_FALSE(tagCentred(columns(0, "Quarterly")));
  EXPECT_FALSE(tagCentred(columns(50, "Quarterly")));
}

// What is left of a broken page: its lines without the header block and the trailer.
TEST(PageReadingTest, DamagedPageGivesTheLinesItHolds) {
  const std::string regular = ref::regularPage("T", 2, {"a", "b", "c"});
  struct Case {
    std::string bytes;
    const char* lines;
  };
  const Case cases[] = {
      {regular, "a\nb\nc\n"},
      {regular.substr(0, regular.size() - 4), "a\nb\nc\n"},
      {"\n" + ref::headerLine("T", 2) + "\n\na\nb\n\n\n\n", "a\nb\n"},
      {"just text\r\nno end", "just text\nno end\n"},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string out;
    appendLinesOfDamagedPage(c.bytes, false, out);
    EXPECT_EQ(out, c.lines);
  }
}

}  // namespace
}  // namespace splintra::engine
