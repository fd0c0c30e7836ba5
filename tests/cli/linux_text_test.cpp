// Linux text on the command line, as wc, grep and split see it: lines counted as wc -l
// counts them, binary input refused, UTF-8 tags, standard input without FILE, and the
// messages of a line too long and of a missing folder. Each runs the built program.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/engine_fixtures.h"
#include "testing/file_helpers.h"
#include "testing/page_model.h"
#include "testing/program_runs.h"
#include "testing/scratch_directory.h"

namespace splintra::cli {
namespace {

using namespace splintra::test;
using namespace std::string_literals;
using engine::reference::commandLinePage;
using engine::reference::headerLine;
using engine::reference::jobPage;
using Lines = std::vector<std::string>;
using Names = std::vector<std::string>;

class LinuxTextTest : public ::testing::Test {
 protected:
  ProgramRun job(std::vector<std::string> arguments, std::string input = "") {
    return runSplintra(scratch.path(), std::move(arguments), std::move(input));
  }
  std::string file(const std::string& name) const { return readFile(scratch / name); }
  // Removes every page file of earlier cases.
  void clearPages() {
    for (const std::string& name : sortedEntriesOf(scratch.path())) {
      if (name.ends_with(".ASC")) std::filesystem::remove(scratch / name);
    }
  }
  ScratchDirectory scratch;
};

// "N lines" as the summary says it.
std::string linesOf(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " line" : " lines");
}

// Lines end at LF and take a CR before it along; a lone CR and 1Ah are characters. So the
// count is wc -l's, plus one for a last line without LF, and the pages hold the lines so,
// each ended by CR LF: from a file and from standard input alike.
TEST_F(LinuxTextTest, LinesAreThoseWcCounts) {
  const struct {
    const char* name;
    std::string text;
    Lines lines;
  } cases[] = {
      {"LF", "a\nb\nc\n", {"a", "b", "c"}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"no LF at the end", "a\nb", {"a", "b"}},
      {"CR CR LF", "a\r\r\nb\n", {"a\r", "b"}},
      {"a lone CR at the end", "a\nb\r", {"a", "b\r"}},
      {"progress bars of lone CRs", "10%\r50%\r100%\ndone\n", {"10%\r50%\r100%", "done"}},
      {"1Ah inside and at the end", "a\x1a"s + "b\n\x1a", {"a\x1a"s + "b", "\x1a"}},
      {"an empty line inside", "a\n\nb\n", {"a", "", "b"}},
      {"61 lines", crlfLines(61, "\n"),
       [] {
         Lines l;
         for (int n = 1; n <= 61; ++n) l.push_back("line " + std::to_string(n));
         return l;
       }()},
  };
  for (const auto& c : cases) {
    writeFile(scratch / "IN.TXT", c.text);
    for (const bool fromPipe : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (fromPipe ? " on a pipe" : " in a file"));
      clearPages();
      const ProgramRun r =
          fromPipe ? job({"-p", "t", "-t", "T"}, c.text) : job({"-p", "t", "-t", "T", "IN.TXT"});
      ASSERT_EQ(r.status, 0) << r.err;
      const std::string name = fromPipe ? "standard input" : "IN.TXT";
      EXPECT_EQ(r.err.rfind(name + ": " + linesOf(c.lines.size()) + " in ", 0), 0u) << r.err;
      const int pages = static_cast<int>(c.lines.size()) / 60 + 1;
      std::string names;
      for (int page = 1; page <= pages; ++page) {
        const std::string pageName = "T00" + std::to_string(page) + ".ASC";
        names += pageName + "\n";
        EXPECT_EQ(file(pageName), commandLinePage("T", c.lines, page)) << pageName;
      }
      EXPECT_EQ(r.out, names);
    }
  }
}

// A NUL anywhere refuses the input before anything is deleted or written, status 1, naming
// its offset; standard input stops there. Under --dos NULs vanish and a 1Ah ends the text.
TEST_F(LinuxTextTest, BinaryInputIsRefused) {
  writeFile(scratch / "B001.ASC", "old\r\n");
  const std::string big = crlfLines(3000, "\n");
  const struct {
    const char* name;
    std::string text;
    std::uint64_t offset;
  } cases[] = {
      {"a NUL first", "\0abc\n"s, 0},
      {"a NUL last", "abc\ndef\n\0"s, 8},
      {"a NUL after 3,000 lines", big + "x\0"s, big.size() + 1},
      {"a gzip header", "\x1f\x8b\x08\x00\x00\x00"s, 3},
  };
  for (const auto& c : cases) {
    writeFile(scratch / "IN.BIN", c.text);
    for (const bool fromPipe : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (fromPipe ? " on a pipe" : " in a file"));
      const Names before = sortedEntriesOf(scratch.path());
      const ProgramRun r =
          fromPipe ? job({"-y", "-p", "b", "-"}, c.text) : job({"-y", "-p", "b", "IN.BIN"});
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      std::string offset = std::to_string(c.offset);
      if (offset.size() > 3) offset.insert(offset.size() - 3, ",");
      EXPECT_EQ(r.err, std::string("splintra: ") + (fromPipe ? "standard input" : "IN.BIN") +
                           ": binary file (a NUL byte at offset " + offset +
                           "); --dos takes it as DOS text\n");
      // The earlier set stays, and nothing is added (the copy of standard input is gone).
      EXPECT_EQ(sortedEntriesOf(scratch.path()), before);
      EXPECT_EQ(file("B001.ASC"), "old\r\n");
    }
  }
  // Under --dos the same text is DOS text: NULs vanish, 1Ah ends it.
  writeFile(scratch / "IN.BIN", "a\0b\r\nc\x1a"s + "d\r\n");
  ProgramRun r = job({"-y", "-q", "--dos", "-p", "b", "IN.BIN"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(file("B001.ASC"), jobPage("", Lines{"ab", "c"}, 1));
  // By default 1Ah is ordinary.
  writeFile(scratch / "IN.TXT", "c\x1a"s + "d\r\n");
  r = job({"-y", "-q", "-p", "b", "IN.TXT"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(file("B001.ASC"), jobPage("", Lines{"c\x1a"s + "d"}, 1));
}

// A tag is UTF-8 of at most 30 columns (wide characters take two, combining marks none),
// centred on column 40 by its columns, "Page N" at column 70 counted alike. ASCII tags give
// the header of the screen program.
TEST_F(LinuxTextTest, Utf8TagsAreCentredByTheirColumns) {
  writeFile(scratch / "IN.TXT", "one line\n");
  const std::string wide15 = "日本語日本語日本語日本語日本語";  // 15 wide characters
  const struct {
    std::string tag;
    int status;
    std::string header;   // the header line, for status 0
    std::string message;  // for status 2
  } cases[] = {
      {"Quarterly", 0, headerLine("Quarterly", 1), ""},
      {"", 0, std::string(69, ' ') + "Page 1", ""},
      {std::string(30, 'x'), 0, headerLine(std::string(30, 'x'), 1), ""},
      // 10 columns: column 35, the label at 70.
      {"Café notes", 0, std::string(34, ' ') + "Café notes" + std::string(25, ' ') + "Page 1", ""},
      // 6 columns: column 37.
      {"日本語", 0, std::string(36, ' ') + "日本語" + std::string(27, ' ') + "Page 1", ""},
      // e and a combining acute accent: one column, as "é".
      {"Cafe\xcc\x81", 0, std::string(37, ' ') + "Cafe\xcc\x81" + std::string(28, ' ') + "Page 1",
       ""},
      {wide15, 0, std::string(24, ' ') + wide15 + std::string(15, ' ') + "Page 1", ""},
      {wide15 + "x", 2, "",
       "splintra: tag '" + wide15 + "x' is 31 columns wide; a tag takes at most 30\n"},
      {std::string(31, 't'), 2, "",
       "splintra: tag '" + std::string(31, 't') + "' is 31 columns wide; a tag takes at most 30\n"},
      {"caf\xc3", 2, "", "splintra: tag $'caf\\xc3' is not valid UTF-8\n"},
      {"\xc0\xaf", 2, "", "splintra: tag $'\\xc0\\xaf' is not valid UTF-8\n"},  // overlong
      {"a\tb", 2, "", "splintra: tag $'a\\tb' holds a control character\n"},
      {"a\xc2\x85", 2, "", "splintra: tag $'a\\xc2\\x85' holds a control character\n"},  // C1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    clearPages();
    const ProgramRun r = job({"-q", "-p", "u", "-t", c.tag, "IN.TXT"});
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status == 0) {
      EXPECT_EQ(file("U001.ASC"), "\r\n" + c.header + "\r\n\r\n\r\n\r\none line\r\n\r\n\r\n\r\n");
    } else {
      EXPECT_EQ(r.err, c.message + "Try 'splintra --help' for more information.\n");
      EXPECT_EQ(sortedEntriesOf(scratch.path()), Names{"IN.TXT"});
    }
  }
}

// Without FILE the job reads standard input, as split and pr do; "-" still does.
TEST_F(LinuxTextTest, StandardInputWhenFileIsLeftOut) {
  const std::string seq = [] {
    std::string text;
    for (int n = 1; n <= 10; ++n) text += std::to_string(n) + "\n";
    return text;
  }();
  const struct {
    std::vector<std::string> arguments;
    std::string out;
    std::string err;
  } cases[] = {
      {{"-p", "st"}, "ST001.ASC\n", "standard input: 10 lines in 1 page file, ST001.ASC\n"},
      {{"-p", "st", "-"}, "ST001.ASC\n", "standard input: 10 lines in 1 page file, ST001.ASC\n"},
      {{"-q", "-t", "Ten", "-p", "st", "--"}, "ST001.ASC\n", ""},
  };
  for (const auto& c : cases) {
    clearPages();
    const ProgramRun r = job(c.arguments, seq);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_EQ(file("ST001.ASC").substr(file("ST001.ASC").size() - 10), "10\r\n\r\n\r\n\r\n");
}

// A line too long names its number and its length in bytes; -C into a folder that is not
// there names the first folder missing.
TEST_F(LinuxTextTest, MessagesNameTheLineAndTheFolder) {
  const std::string e16384 = [] {
    std::string text;
    for (int i = 0; i < 16384; ++i) text += "\xc3\xa9";  // é: two bytes
    return text;
  }();
  writeFile(scratch / "jquery.min.js", "/*! x */\n" + std::string(87412, 'j') + "\n");
  writeFile(scratch / "E.TXT", "a\n" + e16384 + "\n");
  writeFile(scratch / "OK.TXT", std::string(32767, 'k') + "\r\n");
  writeFile(scratch / "u.txt", "u\n");
  std::filesystem::create_directory(scratch / "out");
  const struct {
    std::vector<std::string> arguments;
    std::string input;
    int status;
    std::string err;
  } cases[] = {
      {{"-p", "x", "jquery.min.js"},
       "",
       1,
       "splintra: jquery.min.js: line 2 is 87,412 bytes long; a line holds at most 32,767\n"},
      {{"-p", "x", "e.txt"},
       "",
       1,
       "splintra: E.TXT: line 2 is 32,768 bytes long; a line holds at most 32,767\n"},
      {{"-p", "x", "--dos", "E.TXT"},
       "",
       1,
       "splintra: E.TXT: line 1 is 32,771 bytes long; a line holds at most 32,767\n"},
      {{"-p", "x"},
       "a\nb\n" + std::string(40000, 'w') + "\r\nc\n",
       1,
       "splintra: standard input: line 3 is 40,000 bytes long; a line holds at most 32,767\n"},
      {{"-q", "-p", "x", "OK.TXT"}, "", 0, ""},
      {{"-p", "x", "-C", "nowhere/u.txt", "u.txt"}, "", 1, "splintra: nowhere: No such folder\n"},
      {{"-p", "x", "-C", "out/u.txt", "u.txt"}, "", 1, "splintra: out/u.txt: No such folder\n"},
      {{"-p", "x", "-C", "out/a/b/", "u.txt"}, "", 1, "splintra: out/a: No such folder\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    clearPages();
    const ProgramRun r = job(c.arguments, c.input);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    if (c.status != 0) {
      EXPECT_EQ(r.out, "");
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(scratch / "out"));
}

}  // namespace
}  // namespace splintra::cli
