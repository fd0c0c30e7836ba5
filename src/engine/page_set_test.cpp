/*
 * Names and line ranges are checked against fixed values; the folder listing and the page plan are
 * checked against real files in a scratch directory. The plan has no table of expected names: the
 * same folder is listed and planned first, then the job itself runs there, and the page names its
 * recorder collected must equal the planned ones in order.
 */
#include "engine/page_set.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "engine/final_page.h"
#include "engine/job_summary.h"
#include "engine/line_passes.h"
#include "files/folder_names.h"
#include "testing/engine_fixtures.h"
#include "testing/file_helpers.h"
#include "testing/scratch_directory.h"

namespace splintra::engine {
namespace {

using ScratchDirectory = test::EnteredScratchDirectory;
using test::numberedLines;
using test::writeFile;
using Names = std::vector<std::string>;

TEST(PageName, IsThePrefixTheNumberAndAsc) {
  struct Case {
    const char* prefix;
    int page;
    const char* name;
  };
  // ABCDE with 103 is first composed as ABCDE0103, nine characters before the dot, so the zero is
  // dropped. AB DE loses its blank before that length is measured: ABDE0103 has eight characters
  // and keeps the zero.
  const Case cases[] = {
      {"ABC", 1, "ABC001.ASC"},      {"ABC", 10, "ABC010.ASC"},      {"ABCDE", 66, "ABCDE066.ASC"},
      {"ABC", 100, "ABC0100.ASC"},   {"A C", 5, "AC005.ASC"},        {"ABCD", 999, "ABCD0999.ASC"},
      {"ABCDE", 99, "ABCDE099.ASC"}, {"ABCDE", 103, "ABCDE103.ASC"}, {"AB DE", 103, "ABDE0103.ASC"},
  };
  for (const Case& c : cases) EXPECT_EQ(pageName(c.prefix, c.page), c.name) << c.page;
  EXPECT_EQ(temporaryPageName("ABC"), "ABC068.ASC");
  EXPECT_EQ(setPattern("ABC"), "ABC*.ASC");
}

TEST(PageLines, FiftyNineOnTheFirstPageThenSixty) {
  EXPECT_EQ(firstLineOfPage(1), 1);
  EXPECT_EQ(lastLineOfPage(1), 59);
  EXPECT_EQ(firstLineOfPage(2), 60);
  EXPECT_EQ(lastLineOfPage(2), 119);
  EXPECT_EQ(firstLineOfPage(67), 3960);
  EXPECT_EQ(regularPages(59), 0);
  EXPECT_EQ(regularPages(60), 1);
  EXPECT_EQ(regularPages(4019), 66);
}

// The listing keeps every entry whose name matches, each with what it is, and nothing else.
TEST(PageSetListing, KeepsTheMatchingEntriesWithTheirKinds) {
  ScratchDirectory dir;
  writeFile("ABC001.ASC", "page");
  writeFile("abc002.asc", "page");
  writeFile("ABOUT.ASC", "other prefix");
  writeFile("ABC.TXT", "other extension");
  writeFile("ABC001.ASC.BAK", "no DOS name");
  writeFile("TARGET", "x");
  std::filesystem::create_directory("ABC003.ASC");
  ASSERT_EQ(::mkfifo("ABC004.ASC", 0666), 0);
  // Links count as what they lead to: one to a missing name is Dangling, one to a file is
  // PlainFile, one to a directory is Folder.
  std::filesystem::create_symlink("nowhere", "ABC005.ASC");
  std::filesystem::create_symlink("TARGET", "ABC006.ASC");
  std::filesystem::create_symlink(".", "ABC007.ASC");

  files::FolderNames names;
  const PageSet set = PageSet::list("ABC", names);
  std::map<std::string, files::EntryKind> kinds;
  for (const auto& entry : set.entries()) kinds[entry.name] = entry.kind;
  using files::EntryKind;
  const std::map<std::string, EntryKind> expected{
      {"ABC001.ASC", EntryKind::PlainFile}, {"abc002.asc", EntryKind::PlainFile},
      {"ABC003.ASC", EntryKind::Folder},    {"ABC004.ASC", EntryKind::Special},
      {"ABC005.ASC", EntryKind::Dangling},  {"ABC006.ASC", EntryKind::PlainFile},
      {"ABC007.ASC", EntryKind::Folder},
  };
  EXPECT_EQ(kinds, expected);
  Names members = set.members();
  // Members come in the folder's order, which is not fixed, so they are sorted first; capitals
  // sort before small letters, which puts abc002.asc last.
  std::sort(members.begin(), members.end());
  EXPECT_EQ(members, (Names{"ABC001.ASC", "ABC006.ASC", "abc002.asc"}));
  ASSERT_NE(set.find("ABC002.ASC"), nullptr);
  EXPECT_EQ(set.find("ABC002.ASC")->name, "abc002.asc");
  EXPECT_EQ(set.find("ABC008.ASC"), nullptr);
}

// The plan names the pages the job then writes, in every state of the folder the screens
// leave it in: leftovers of the set push the final page's number up, past names taken.
TEST(PageSetPlan, NamesThePagesTheJobWrites) {
  struct Case {
    Names leftovers;
    Names folders;
    int lines;
  };
  // With P005 and P006 left over, 200 lines give three regular pages; with the temporary page that
  // counts six plain files, but P006.ASC is held, so the final page is P007.ASC. The folder
  // P003.ASC is not counted, yet it blocks its name: POUT, P001 and P068 make three, and the final
  // page moves on to P004.ASC. A leftover P068.ASC is counted once, not twice.
  const Case cases[] = {
      {{}, {}, 200},
      {{}, {}, 0},
      {{"P002.ASC", "P007.ASC"}, {}, 200},
      {{"P005.ASC", "P006.ASC"}, {}, 200},
      {{"POUT.ASC"}, {"P003.ASC"}, 70},
      {{"P068.ASC"}, {}, 130},
  };
  for (const Case& c : cases) {
    ScratchDirectory dir;
    for (const auto& name : c.leftovers) writeFile(name, "left\r\n");
    for (const auto& name : c.folders) std::filesystem::create_directory(name);
    writeFile("IN.TXT", numberedLines(c.lines));
    files::FolderNames names;
    const PageSet set = PageSet::list("P", names);
    Names planned;
    // The plan has to be taken before the job runs, since the job's own pages change what the
    // folder holds.
    for (const PlannedPage& page : set.plan(c.lines, {})) planned.push_back(page.name);

    const SplitJob job{"IN.TXT", "P", ""};
    LineStore store;
    SilentProgress silent;
    PageNameRecorder recorder(silent);
    const Examination examination = examineInput(job, store, recorder);
    const LineNumber read = splitInput(job, examination.lineCount, store, recorder, &names);
    completeFinalPage(job, store, read, recorder, &names);
    EXPECT_EQ(planned, recorder.pages()) << c.lines << " lines, " << c.leftovers.size();
  }
}

}  // namespace
}  // namespace splintra::engine
