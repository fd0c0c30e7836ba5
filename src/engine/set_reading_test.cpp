#include "engine/set_reading.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <future>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/page_reading.h"
#include "testing/engine_fixtures.h"
#include "testing/file_helpers.h"
#include "testing/page_model.h"
#include "testing/program_runs.h"
#include "testing/random_bytes.h"
#include "testing/scratch_directory.h"

namespace splintra::engine {
namespace {

namespace ref = reference;
using test::writeFile;
using Lines = std::vector<std::string>;

// The set the command line writes for lines: pages named in max(3, digits of N) digits, 59
// lines on page 1 and 60 on the later full pages, and a final page that keeps every line.
ref::Folder commandLineSet(const std::string& prefix, const std::string& tag, const Lines& lines) {
  const int total = static_cast<int>(lines.size());
  const int regular = ref::regularPageCount(total);
  const int pages = regular + 1;
  const std::size_t width = std::max<std::size_t>(3, std::to_string(pages).size());
  const auto name = [&](int page) {
    std::string digits = std::to_string(page);
    return prefix + std::string(width - digits.size(), '0') + digits + ".ASC";
  };
  const ref::LineOf lineOf = [&](int n) { return lines[static_cast<std::size_t>(n - 1)]; };
  ref::Folder folder;
  for (int page = 1; page <= regular; ++page) {
    folder[name(page)] =
        ref::regularPage(tag, page, ref::linesIn(ref::regularPageLines(page), lineOf));
  }
  Lines body = {"", ""};
  const Lines remainder = ref::linesIn(ref::remainderLines(total), lineOf);
  body.insert(body.end(), remainder.begin(), remainder.end());
  folder[name(pages)] = ref::pageBytes(ref::headerLine(tag, pages), body);
  return folder;
}

Lines numbered(int count) {
  Lines lines;
  for (int n = 1; n <= count; ++n) lines.push_back("L" + std::to_string(n));
  return lines;
}

class Gathered : public PageBodySink {
 public:
  void page(std::string_view lines, bool damaged) override {
    text += damaged ? "<damaged>" : std::string(lines);
    ++pages;
  }
  std::string text;
  int pages = 0;
};

class SetReadingTest : public ::testing::Test {
 protected:
  void write(const ref::Folder& folder) {
    for (const auto& [name, bytes] : folder) writeFile(name, bytes);
  }
  std::vector<std::string> problems(const SetReport& report) {
    std::vector<std::string> lines;
    for (const SetProblem& p : report.problems) lines.push_back(p.name + ": " + p.what);
    return lines;
  }
  test::EnteredScratchDirectory scratch;
};

std::string withCrlf(const Lines& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// True when text is the lines, each followed by `end`, and nothing else. Compares in place,
// without building the expected text.
bool isLines(std::string_view text, const Lines& lines, std::string_view end) {
  for (const auto& line : lines) {
    if (!text.starts_with(line)) return false;
    text.remove_prefix(line.size());
    if (!text.starts_with(end)) return false;
    text.remove_prefix(end.size());
  }
  return text.empty();
}

// Every text the command line writes comes back, line for line, whatever its lines hold
// (any byte but CR, LF, NUL and 1Ah, up to 32,767 of them) and however many there are.
TEST_F(SetReadingTest, GeneratedTextsComeBackWhole) {
  std::mt19937_64 random(27);
  const auto text = [&](int count) {
    Lines lines;
    std::uniform_int_distribution<int> shape(0, 99);
    for (int n = 0; n < count; ++n) {
      const int kind = shape(random);
      // Mostly short lines, empty ones anywhere, now and then a long one.
      const std::size_t length = kind < 15   ? 0
                                 : kind < 97 ? random() % 100
                                 : kind < 99 ? random() % 4000
                                             : 32767 - random() % 3;
      std::string line;
      test::appendRandomBytes(random, length, std::string_view("\r\n\0\x1a", 4), line);
      lines.push_back(std::move(line));
    }
    return lines;
  };
  std::vector<int> counts = {0, 1, 2, 59, 60, 61, 119, 120, 4019, 4020, 59939, 59940, 130000};
  for (int n = 0; n < 6; ++n) counts.push_back(static_cast<int>(random() % 130001));
  // Each text is made while the one before is written and read back.
  std::future<Lines> next = std::async(std::launch::async, text, counts.front());
  for (std::size_t i = 0; i < counts.size(); ++i) {
    const int count = counts[i];
    const Lines lines = next.get();
    if (i + 1 < counts.size()) next = std::async(std::launch::async, text, counts[i + 1]);
    const std::string prefix = "R" + std::to_string(count % 7);
    const ref::Folder set = commandLineSet(prefix, "Round trip", lines);
    write(set);
    Gathered gathered;
    std::size_t size = 0;
    for (const auto& line : lines) size += line.size() + 2;
    gathered.text.reserve(size);
    const SetReport report = readSet(prefix, &gathered);
    EXPECT_TRUE(report.whole()) << count << " lines: " << problems(report).front();
    EXPECT_EQ(report.lines, static_cast<std::uint64_t>(count));
    EXPECT_EQ(report.pages, static_cast<std::uint64_t>(ref::regularPageCount(count) + 1));
    EXPECT_TRUE(isLines(gathered.text, lines, "\r\n")) << count << " lines";
    std::string lf;
    lf.reserve(gathered.text.size());
    appendLines(gathered.text, false, lf);
    EXPECT_TRUE(isLines(lf, lines, "\n")) << count << " lines";
    for (const auto& [name, bytes] : set) ::unlink(name.c_str());
  }
}

// Each way a set is damaged, mixed or incomplete is named, one line each, in page order.
TEST_F(SetReadingTest, NamesEveryProblem) {
  const ref::Folder good = commandLineSet("ABC", "Quarterly", numbered(250));  // 5 pages
  struct Case {
    const char* what;
    std::function<void(ref::Folder&)> damage;
    std::vector<std::string> problems;
  };
  const std::string page3 = good.at("ABC003.ASC");
  const Case cases[] = {
      {"a missing middle page",
       [](ref::Folder& f) { f.erase("ABC003.ASC"); },
       {"ABC003.ASC: missing"}},
      {"a missing first page",
       [](ref::Folder& f) { f.erase("ABC001.ASC"); },
       {"ABC001.ASC: missing"}},
      {"three missing pages",
       [](ref::Folder& f) {
         f.erase("ABC002.ASC");
         f.erase("ABC003.ASC");
         f.erase("ABC004.ASC");
       },
       {"ABC002.ASC: missing, and so are the pages to ABC004.ASC (3 pages)"}},
      {"the final page missing",
       [](ref::Folder& f) { f.erase("ABC005.ASC"); },
       {"ABC005.ASC: missing: ABC004.ASC is a full page, and the final page follows the full "
        "pages"}},
      {"a page N + 1",
       [](ref::Folder& f) { f["ABC006.ASC"] = f["ABC002.ASC"]; },
       {"ABC006.ASC: follows the final page ABC005.ASC: left from another set"}},
      {"a header naming another page",
       [&](ref::Folder& f) {
         f["ABC003.ASC"] = ref::regularPage("Quarterly", 4, test::numberedRange(120, 179));
       },
       {"ABC003.ASC: header says Page 4"}},
      {"another tag",
       [&](ref::Folder& f) {
         f["ABC003.ASC"] = ref::regularPage("Monthly", 3, test::numberedRange(120, 179));
       },
       {"ABC003.ASC: tag \"Monthly\", where ABC001.ASC has \"Quarterly\""}},
      {"the tag at another column",
       [&](ref::Folder& f) {
         std::string page = f["ABC003.ASC"];
         page.replace(2, 69, " Quarterly" + std::string(59, ' '));
         f["ABC003.ASC"] = page;
       },
       {"ABC003.ASC: tag \"Quarterly\" at column 2, where ABC001.ASC has it at column 36"}},
      {"a control character in the header",
       [&](ref::Folder& f) {
         f = commandLineSet("ABC", "Quarter\x1b]y", numbered(250));
         f["ABC004.ASC"] = ref::regularPage("Quarterly", 4, test::numberedRange(180, 239));
       },
       {"ABC001.ASC: the header line holds a control character or a code above 126 before "
        "column 70",
        "ABC004.ASC: tag \"Quarterly\", where ABC001.ASC has $'Quarter\\e]y'"}},
      {"a page cut short",
       [&](ref::Folder& f) { f["ABC003.ASC"] = page3.substr(0, page3.size() / 2); },
       {"ABC003.ASC: cut short: the last line has no CR LF"}},
      {"LF line ends",
       [&](ref::Folder& f) {
         std::string lf;
         for (char c : page3)
           if (c != '\r') lf += c;
         f["ABC003.ASC"] = lf;
       },
       {"ABC003.ASC: its lines end in LF, not CR LF"}},
      {"a page of too few lines",
       [&](ref::Folder& f) {
         f["ABC003.ASC"] = ref::regularPage("Quarterly", 3, test::numberedRange(120, 150));
       },
       {"ABC003.ASC: 31 lines, neither a full page (60 lines) nor a final page (which opens "
        "with two empty lines)"}},
      {"two names that differ only in case",
       [](ref::Folder& f) { f["abc002.asc"] = f["ABC002.ASC"]; },
       {"abc002.asc: the same page as ABC002.ASC (the names differ only in case)"}},
      {"a set of width 4 beside",
       [](ref::Folder& f) {
         f["ABC0001.ASC"] = f["ABC001.ASC"];
         f["ABC0002.ASC"] = f["ABC005.ASC"];
       },
       {"ABC0001.ASC: numbered in 4 digits, the set in 3",
        "ABC0002.ASC: numbered in 4 digits, the set in 3"}},
      {"a final page in the middle",
       [&](ref::Folder& f) {
         f["ABC003.ASC"] = ref::pageBytes(ref::headerLine("Quarterly", 3), {"", "", "x"});
       },
       {"ABC004.ASC: follows the final page ABC003.ASC: left from another set",
        "ABC005.ASC: follows the final page ABC003.ASC: left from another set"}},
  };
  for (const Case& c : cases) {
    for (const auto& entry : test::sortedEntriesOf(".")) ::unlink(entry.c_str());
    ref::Folder folder = good;
    c.damage(folder);
    write(folder);
    Gathered gathered;
    const SetReport report = readSet("ABC", &gathered);
    EXPECT_FALSE(report.whole()) << c.what;
    EXPECT_EQ(problems(report), c.problems) << c.what;
    EXPECT_FALSE(report.fileError) << c.what;
  }
}

// What is no page file is named as what it is; a page that cannot be read is a file error.
TEST_F(SetReadingTest, NamesWhatIsNoPageFile) {
  write(commandLineSet("ABC", "", numbered(250)));
  for (const char* name : {"ABC002.ASC", "ABC003.ASC", "ABC004.ASC"}) ::unlink(name);
  ASSERT_EQ(::mkdir("ABC002.ASC", 0755), 0);
  ASSERT_EQ(::mkfifo("ABC003.ASC", 0644), 0);
  ASSERT_EQ(::symlink("nowhere", "ABC004.ASC"), 0);
  SetReport report = readSet("ABC", nullptr);
  EXPECT_EQ(problems(report), (std::vector<std::string>{
                                  "ABC002.ASC: a folder, not a page file",
                                  "ABC003.ASC: a FIFO, not a page file",
                                  "ABC004.ASC: a link that leads nowhere, not a page file",
                              }));
  EXPECT_FALSE(report.fileError);

  if (::geteuid() != 0) {
    ::chmod("ABC001.ASC", 0);
    report = readSet("ABC", nullptr);
    EXPECT_TRUE(report.fileError);
    EXPECT_EQ(problems(report).front(), "ABC001.ASC: Permission denied");
  }
}

TEST_F(SetReadingTest, AFolderWithoutTheSetHasNoPages) {
  writeFile("ABOUT.ASC", "x");
  writeFile("ABC1.TXT", "x");
  writeFile("ABC.ASC", "x");
  const SetReport report = readSet("ABC", nullptr);
  EXPECT_TRUE(report.noPages);
  EXPECT_FALSE(report.whole());
}

// Where the pages cannot tell, the reading says so: a last page that is full and opens with
// two empty lines is taken as the final page, and a later page could be missing.
TEST_F(SetReadingTest, ALastPageThatReadsBothWaysIsTakenAsFinal) {
  struct Case {
    Lines lines;
    std::uint64_t pages;
    std::uint64_t lines_;
    bool alsoFull;
  };
  Lines twoEmptyAt60 = numbered(119);
  twoEmptyAt60[59] = "";
  twoEmptyAt60[60] = "";
  Lines firstTwoEmpty = numbered(59);
  firstTwoEmpty[0] = "";
  firstTwoEmpty[1] = "";
  const Case cases[] = {
      {numbered(119), 2, 119, false},
      {twoEmptyAt60, 2, 119, false},  // the final page of 60 lines holds 62: only final
      {firstTwoEmpty, 1, 59, false},
      {numbered(117), 2, 117, true},  // 58 lines after the two empty ones: 60, as a full page
      {numbered(57), 1, 57, true},
  };
  for (const Case& c : cases) {
    for (const auto& entry : test::sortedEntriesOf(".")) ::unlink(entry.c_str());
    write(commandLineSet("AB", "", c.lines));
    const SetReport report = readSet("AB", nullptr);
    EXPECT_TRUE(report.whole());
    EXPECT_EQ(report.pages, c.pages);
    EXPECT_EQ(report.lines, c.lines_);
    EXPECT_EQ(report.finalPageAlsoFull, c.alsoFull);
  }

  // Page 2 of a longer set, its first two lines empty, with page 3 gone.
  for (const auto& entry : test::sortedEntriesOf(".")) ::unlink(entry.c_str());
  Lines lines = numbered(130);
  lines[59] = "";
  lines[60] = "";
  ref::Folder folder = commandLineSet("AB", "", lines);
  folder.erase("AB003.ASC");
  write(folder);
  Gathered gathered;
  const SetReport report = readSet("AB", &gathered);
  EXPECT_TRUE(report.whole());
  EXPECT_EQ(report.pages, 2u);
  EXPECT_EQ(report.lines, 59u + 58u);
  EXPECT_TRUE(report.finalPageAlsoFull);
  EXPECT_EQ(gathered.text, withCrlf(Lines(lines.begin(), lines.begin() + 59)) +
                               withCrlf(Lines(lines.begin() + 61, lines.begin() + 119)));
}

// Pages of the screen program and of --dos: their final page drops empty lines, and the
// report says so for a set such a job can write.
TEST_F(SetReadingTest, SaysWhenTheFinalPageHoldsNoEmptyLine) {
  write(commandLineSet("D", "", numbered(130)));
  EXPECT_TRUE(readSet("D", nullptr).finalPageWithoutEmptyLine);
  Lines lines = numbered(130);
  lines[125] = "";
  write(commandLineSet("D", "", lines));
  EXPECT_FALSE(readSet("D", nullptr).finalPageWithoutEmptyLine);
  write(commandLineSet("E", "", {}));
  const SetReport empty = readSet("E", nullptr);
  EXPECT_TRUE(empty.whole());
  EXPECT_EQ(empty.pages, 1u);
  EXPECT_EQ(empty.lines, 0u);
  EXPECT_FALSE(empty.finalPageWithoutEmptyLine);
  // A final page of no line after full pages: only such a job writes one.
  ref::Folder folder = commandLineSet("F", "", numbered(120));
  folder["F003.ASC"] = ref::pageBytes(ref::headerLine("", 3), {"", ""});
  write(folder);
  const SetReport dos = readSet("F", nullptr);
  EXPECT_TRUE(dos.whole());
  EXPECT_EQ(dos.lines, 119u);
  EXPECT_TRUE(dos.finalPageWithoutEmptyLine);
}

// The pages go to the sink up to the first problem, or all of them when told to go on.
TEST_F(SetReadingTest, StopsWritingAtTheFirstProblemUnlessToldToGoOn) {
  ref::Folder folder = commandLineSet("ABC", "", numbered(250));
  folder["ABC004.ASC"] = folder["ABC004.ASC"].substr(0, 100);
  write(folder);
  Gathered stopped;
  readSet("ABC", &stopped);
  EXPECT_EQ(stopped.pages, 3);
  Gathered all;
  const SetReport report = readSet("ABC", &all, /*goOn=*/true);
  EXPECT_EQ(all.pages, 5);
  EXPECT_NE(all.text.find("<damaged>"), std::string::npos);
  EXPECT_EQ(report.problems.size(), 1u);
}

}  // namespace
}  // namespace splintra::engine
