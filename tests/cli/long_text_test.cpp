// Long texts on the command line, run as a process: any number of lines, page names of one
// width for the whole set, every line of the text on its pages (the final page's empty lines
// too), and the faults of a long job refused before anything is written or named when they
// come.

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testing/commands.h"
#include "testing/file_helpers.h"
#include "testing/program_runs.h"
#include "testing/scratch_directory.h"
#include "testing/side_by_side.h"

namespace splintra::cli {
namespace {

using namespace splintra::test;

using Names = std::vector<std::string>;

// Where a text of the round-trip table holds empty lines.
enum class Empty {
  // Lines 1 and 2, one in the middle and the last two.
  AtStartMiddleAndEnd,
  // Every line of the final page (the lines after the last full page).
  WholeFinalPage,
};

bool isEmptyLine(int n, int total, Empty empty) {
  if (empty == Empty::WholeFinalPage) return n >= 60 * (total / 60);
  return n <= 2 || n == total / 2 || n > total - 2;
}

std::vector<std::string> textLines(int total, Empty empty) {
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(total));
  for (int n = 1; n <= total; ++n) {
    lines.push_back(isEmptyLine(n, total, empty) ? "" : "line " + std::to_string(n) + " of it");
  }
  return lines;
}

std::string joined(const std::vector<std::string>& lines, const std::string& end) {
  std::size_t size = 0;
  for (const std::string& line : lines) size += line.size() + end.size();
  std::string text;
  text.reserve(size);
  for (const std::string& line : lines) text.append(line).append(end);
  return text;
}

// Page k as the command line writes it with an empty tag: the header block, the final page's
// two empty lines, the lines, three empty lines.
std::string pageOf(int k, bool final, const std::vector<std::string>& lines, int first, int last) {
  std::string page = "\r\n" + std::string(69, ' ') + "Page " + std::to_string(k) + "\r\n\r\n";
  if (final) page += "\r\n\r\n";
  for (int n = first; n <= last; ++n) page += lines[static_cast<std::size_t>(n - 1)] + "\r\n";
  return page + "\r\n\r\n\r\n";
}

std::string numbered(const std::string& prefix, int page, int width) {
  std::string digits = std::to_string(page);
  if (static_cast<int>(digits.size()) < width) {
    digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
  }
  return prefix + digits + ".ASC";
}

// Every text of the table is split, from a file and from standard input, and each page is
// what the layout gives for the input's lines: pages 1 to N in order hold every line of the
// input exactly, the page numbers all of one width.
TEST(LongTextTest, EveryLineOfAnyLongTextIsOnItsPagesInOrder) {
  struct Case {
    int lines;
    Empty empty;
    int width;  // of the page numbers
  };
  const Case cases[] = {
      {0, Empty::AtStartMiddleAndEnd, 3},       {1, Empty::AtStartMiddleAndEnd, 3},
      {59, Empty::AtStartMiddleAndEnd, 3},      {60, Empty::WholeFinalPage, 3},
      {119, Empty::AtStartMiddleAndEnd, 3},     {119, Empty::WholeFinalPage, 3},
      {4019, Empty::AtStartMiddleAndEnd, 3},    {4020, Empty::WholeFinalPage, 3},
      {59939, Empty::AtStartMiddleAndEnd, 3},  // 999 pages
      {59940, Empty::WholeFinalPage, 4},       // 1,000 pages
      {1000000, Empty::AtStartMiddleAndEnd, 5},
  };
  BackgroundRemoval removal;  // each run's folder goes while the next case runs
  for (const Case& c : cases) {
    // The text's lines and the pages they make, once for the four runs over them, which go
    // side by side.
    const std::vector<std::string> lines = textLines(c.lines, c.empty);
    const int pages = c.lines / 60 + 1;
    std::string names;
    std::vector<std::string> expected;
    for (int k = 1; k <= pages; ++k) {
      const bool final = k == pages;
      const int first = k == 1 ? 1 : 60 * (k - 1);
      const int last = final ? c.lines : 60 * k - 1;
      names += numbered("LT", k, c.width) + "\n";
      expected.push_back(pageOf(k, final, lines, first, last));
    }
    const std::string texts[] = {joined(lines, "\n"), joined(lines, "\r\n")};
    std::vector<std::function<void()>> runs;
    for (const std::string& text : texts) {
      for (const bool standardInput : {false, true}) {
        runs.emplace_back([&, standardInput] {
          const std::string shown = std::to_string(c.lines) + " lines" +
                                    (c.empty == Empty::WholeFinalPage ? ", empty final page" : "") +
                                    (&text == &texts[0] ? ", LF" : ", CR LF") +
                                    (standardInput ? ", standard input" : "");
          SCOPED_TRACE(shown);
          ScratchDirectory scratch;
          if (!standardInput) writeFile(scratch / "IN.TXT", text);
          const ProgramRun r =
              runSplintra(scratch.path(), {"-q", "-p", "lt", standardInput ? "-" : "IN.TXT"},
                          standardInput ? text : "");
          ASSERT_EQ(r.status, 0) << r.err;
          ASSERT_EQ(r.err, "");
          ASSERT_EQ(r.out, names);
          ASSERT_EQ(sortedEntriesOf(scratch.path()).size(),
                    static_cast<std::size_t>(pages) + (standardInput ? 0 : 1));
          for (int k = 1; k <= pages; ++k) {
            const std::string name = numbered("LT", k, c.width);
            ASSERT_TRUE(readFile(scratch / name) == expected[static_cast<std::size_t>(k - 1)])
                << name;
          }
          removal.remove(scratch.path());
        });
      }
    }
    runSideBySide(runs);
    if (HasFatalFailure()) return;
  }
}

// The summary, the dry run and --dos say how a long text is split.
TEST(LongTextTest, TheSummaryAndTheDryRunNameTheWholeSet) {
  ScratchDirectory scratch;
  writeFile(scratch / "IN.TXT", joined(textLines(104334, Empty::AtStartMiddleAndEnd), "\n"));
  ProgramRun r = runSplintra(scratch.path(), {"-n", "-p", "abcde", "IN.TXT"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(
      r.out.rfind("write ABCDE0001.ASC: lines 1 to 59\nwrite ABCDE0002.ASC: lines 60 to 119\n", 0),
      0u);
  EXPECT_NE(r.out.find("\nwrite ABCDE1739.ASC: lines 104,280 to 104,334\n"), std::string::npos);
  EXPECT_EQ(sortedEntriesOf(scratch.path()), Names{"IN.TXT"});

  r = runSplintra(scratch.path(), {"-p", "abcde", "IN.TXT"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "IN.TXT: 104,334 lines in 1,739 page files, ABCDE0001.ASC to ABCDE1739.ASC\n");
  EXPECT_EQ(sortedEntriesOf(scratch.path()).size(), 1740u);
  EXPECT_NE(readFile(scratch / "ABCDE1739.ASC").find(std::string(69, ' ') + "Page 1739\r\n"),
            std::string::npos);

  // Under --dos the screen program's final page stays: its empty lines are left out.
  writeFile(scratch / "SHORT.TXT", "a\r\n\r\nb\r\n\r\n");
  r = runSplintra(scratch.path(), {"-q", "--dos", "-p", "s", "SHORT.TXT"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFile(scratch / "S001.ASC"), pageOf(1, true, {"a", "b"}, 1, 2));
  r = runSplintra(scratch.path(), {"-q", "-y", "-p", "s", "SHORT.TXT"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFile(scratch / "S001.ASC"), pageOf(1, true, {"a", "", "b", ""}, 1, 4));

  // Under --dos the screen program's limit stays.
  writeFile(scratch / "DOS.TXT", joined(textLines(4020, Empty::AtStartMiddleAndEnd), "\r\n"));
  r = runSplintra(scratch.path(), {"--dos", "-p", "d", "DOS.TXT"});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, "splintra: File is too large to process: DOS.TXT (4,020 lines or more)\n");
}

// A line too long anywhere, even the millionth, is found before the first page is written.
TEST(LongTextTest, ALineTooLongAnywhereStopsTheJobBeforeItsFirstPage) {
  ScratchDirectory scratch;
  std::string text = joined(textLines(999999, Empty::AtStartMiddleAndEnd), "\n");
  text += std::string(32768, 'x') + "\n";
  writeFile(scratch / "IN.TXT", text);
  for (const bool standardInput : {false, true}) {
    const ProgramRun r = runSplintra(scratch.path(), {"-p", "lt", standardInput ? "-" : "IN.TXT"},
                                     standardInput ? text : "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("splintra: ") + (standardInput ? "standard input" : "IN.TXT") +
                         ": line 1,000,000 is 32,768 bytes long; a line holds at most 32,767\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(sortedEntriesOf(scratch.path()), Names{"IN.TXT"});
  }
}

// A small file system of its own under the scratch folder.
class SmallFolder {
 public:
  SmallFolder(const std::string& path, const char* options) : path_(path) {
    std::filesystem::create_directory(path_);
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options) == 0;
    error_ = errno;
  }
  ~SmallFolder() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  SmallFolder(const SmallFolder&) = delete;
  SmallFolder& operator=(const SmallFolder&) = delete;
  bool mounted() const { return mounted_; }
  std::string why() const { return std::strerror(error_); }

 private:
  std::string path_;
  bool mounted_ = false;
  int error_ = 0;
};

// A folder whose file system tells that it cannot hold the pages, by their number or their
// bytes, refuses the job before anything is deleted or written; the dry run says so too.
TEST(LongTextTest, AFolderThatCannotHoldThePagesRefusesTheJobFirst) {
  ScratchDirectory scratch;
  writeFile(scratch / "IN.TXT", joined(textLines(12000, Empty::AtStartMiddleAndEnd), "\n"));
  struct Case {
    const char* options;
    const char* message;
  };
  const Case cases[] = {
      {"nr_inodes=100",
       "splintra: not enough room in small: the job writes 201 page files, and it has room for "},
      {"size=128k", "splintra: not enough room in small: the page files take at least "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    SmallFolder small(scratch / "small", c.options);
    if (!small.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs: " << small.why();
    writeFile(scratch / "small/LT001.ASC", "old\r\n");
    for (const bool dry : {true, false}) {
      Names arguments = {"-y", "-C", "small", "-p", "lt", "IN.TXT"};
      if (dry) arguments.insert(arguments.begin(), "-n");
      const ProgramRun r = runSplintra(scratch.path(), arguments);
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(sortedEntriesOf(scratch / "small"), Names{"LT001.ASC"});
    }
  }
}

// A disk that fills up half-way: the pages before stay whole, the page that failed is
// removed and named, none is written after it, and no name goes to standard output.
TEST(LongTextTest, ADiskThatFillsUpHalfWayLeavesNoPartOfAPage) {
  ScratchDirectory scratch;
  // 150 pages of about 5,000 bytes: fewer bytes than the folder has, but every page takes
  // two blocks of 4 KiB of it.
  const std::vector<std::string> lines = textLines(9000, Empty::AtStartMiddleAndEnd);
  std::vector<std::string> wide;
  for (const std::string& line : lines) wide.push_back(line + std::string(70, '.'));
  writeFile(scratch / "IN.TXT", joined(wide, "\n"));
  SmallFolder small(scratch / "small", "size=1m");
  if (!small.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs: " << small.why();
  const ProgramRun r = runSplintra(scratch.path(), {"-C", "small", "-p", "lt", "IN.TXT"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  const std::string said = "splintra: Disk full: small/";
  ASSERT_EQ(r.err.rfind(said, 0), 0u) << r.err;
  const std::string failed = r.err.substr(said.size(), r.err.size() - said.size() - 1);
  const Names left = sortedEntriesOf(scratch / "small");
  ASSERT_FALSE(left.empty());
  EXPECT_EQ(failed, numbered("LT", static_cast<int>(left.size()) + 1, 3));
  for (std::size_t i = 0; i < left.size(); ++i) {
    const int k = static_cast<int>(i) + 1;
    ASSERT_EQ(left[i], numbered("LT", k, 3));
    EXPECT_TRUE(readFile(scratch / ("small/" + left[i])) ==
                pageOf(k, false, wide, k == 1 ? 1 : 60 * (k - 1), 60 * k - 1))
        << left[i];
  }
}

}  // namespace
}  // namespace splintra::cli
