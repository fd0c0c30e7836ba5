/*
 * Checks how page names are built, how they are recognised, and what a listing of a real folder
 * makes of them. The first two tests are tables of pure name checks. The last fills a scratch
 * folder with files, folders and a dangling link, then asks one NumberedSet for its members and
 * for blocking entries at several page counts and widths.
 */
#include "engine/numbered_set.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/page_set.h"
#include "files/unique_fd.h"
#include "testing/file_helpers.h"
#include "testing/scratch_directory.h"

namespace splintra::engine {
namespace {

using ScratchDirectory = test::EnteredScratchDirectory;
using test::writeFile;
using Names = std::vector<std::string>;

TEST(NumberedPageName, IsThePrefixTheNumberAtItsWidthAndAsc) {
  struct Case {
    int page;
    int width;
    const char* name;
  };
  const Case cases[] = {
      {1, 3, "ABC001.ASC"},     {999, 3, "ABC999.ASC"},   {100, 3, "ABC100.ASC"},
      {1, 4, "ABC0001.ASC"},    {1739, 4, "ABC1739.ASC"}, {208334, 6, "ABC208334.ASC"},
      {12, 6, "ABC000012.ASC"},
  };
  for (const Case& c : cases) EXPECT_EQ(numberedPageName("ABC", c.page, c.width), c.name);
  // The width of a set is the digits of its last page, at least 3.
  const std::pair<int, int> widths[] = {{1, 3},    {999, 3},   {1000, 4},
                                        {9999, 4}, {10000, 5}, {208334, 6}};
  for (const auto& [pages, width] : widths) EXPECT_EQ(pageNumberWidth(pages), width) << pages;
}

TEST(NumberedSet, HoldsThePrefixDigitsAndAscInAnyCase) {
  struct Case {
    const char* prefix;
    const char* name;
    bool member;
  };
  // The refused names each break one rule: no digit at all, a letter or sign among the digits,
  // another extension, or text before the prefix or after the extension. A1001.ASC passes for "A"
  // because everything after the prefix is digits.
  const Case cases[] = {
      {"AB", "AB001.ASC", true},       {"AB", "ab0001.asc", true}, {"AB", "AB7.Asc", true},
      {"AB", "AB123456789.ASC", true}, {"AB", "ABOUT.ASC", false}, {"A", "AB001.ASC", false},
      {"A", "A1001.ASC", true},        {"AB", "AB.ASC", false},    {"AB", "AB001.TXT", false},
      {"AB", "AB001.ASC.BAK", false},  {"AB", "AB00X.ASC", false}, {"AB", "XAB001.ASC", false},
      {"AB", "AB-1.ASC", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isNumberedPageName(c.prefix, c.name), c.member) << c.prefix << " " << c.name;
  }
}

TEST(NumberedSet, ListsItsEntriesAndFindsWhatBlocksAPage) {
  ScratchDirectory dir;
  for (const char* name : {"P002.ASC", "p0100.asc", "POUT.ASC", "Q001.ASC"}) writeFile(name, "");
  std::filesystem::create_directory("P003.ASC");
  std::filesystem::create_directory("P0001.ASC");
  // The link's target doesn't exist, so the entry is listed without being a plain file.
  std::filesystem::create_symlink("nowhere", "P0004.ASC");
  const files::UniqueFd folder(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const NumberedSet set = NumberedSet::list("P", folder.get());
  EXPECT_EQ(set.members(), (Names{"P002.ASC", "p0100.asc"}));
  // POUT.ASC has no digits and Q001.ASC another prefix; the two files, two folders and the link
  // remain.
  EXPECT_EQ(set.entries().size(), 5u);
  // Only a page name of the job, at its width, is blocked.
  EXPECT_EQ(set.blockingEntry(2, 3), nullptr);
  // One page more than above brings P003.ASC into range. The assertion stops the test before a
  // null pointer is followed.
  ASSERT_NE(set.blockingEntry(3, 3), nullptr);
  EXPECT_EQ(set.blockingEntry(3, 3)->name, "P003.ASC");
  // At width 4 P003.ASC has too few digits and P0004.ASC lies past page 3, which leaves only
  // P0001.ASC.
  ASSERT_NE(set.blockingEntry(3, 4), nullptr);
  EXPECT_EQ(set.blockingEntry(3, 4)->name, "P0001.ASC");
  EXPECT_EQ(set.blockingEntry(3, 4)->kind, files::EntryKind::Folder);
  // The folder blocks page 1 at width 4, the dangling link page 4.
  const files::MatchingEntry* entry = set.blockingEntry(1000, 4);
  ASSERT_NE(entry, nullptr);
  // Entries keep the folder's order, which the file system decides, so either of the two may be
  // met first.
  EXPECT_TRUE(entry->name == "P0001.ASC" || entry->name == "P0004.ASC") << entry->name;
  EXPECT_EQ(numberedSetName("P"), "P<number>.ASC");
}

}  // namespace
}  // namespace splintra::engine
