// What a whole job costs in listings of its folder: one, whatever the number of pages or
// of unrelated entries; that a job lists through the folder names it is given, a fake folder
// too; and that nothing one job listed serves the next.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/final_page.h"
#include "engine/job_checks.h"
#include "engine/job_summary.h"
#include "engine/line_passes.h"
#include "engine/output_set.h"
#include "engine/page_set.h"
#include "files/directory_listing.h"
#include "files/folder_names.h"
#include "testing/engine_fixtures.h"
#include "testing/file_helpers.h"
#include "testing/scratch_directory.h"

namespace splintra::engine {
namespace {

using ScratchDirectory = test::EnteredScratchDirectory;
using test::numberedLines;
using test::writeFile;

// One job as the screens run it after a Y, in names: the set listed, the input checked
// against it, the old set deleted, examination, splitting and the final page. Gives the
// pages written.
std::vector<std::string> runJob(const SplitJob& job, files::FolderNames& names) {
  LineStore store;
  SilentProgress silent;
  PageNameRecorder progress(silent);
  const PageSet set = PageSet::list(job.filePrefix, names);
  EXPECT_FALSE(inputInOutputSet(job.inputPath, set));
  EXPECT_TRUE(outputSetExists(set, names));
  deleteOutputSet(set, progress, names);
  Examination examination = examineInput(job, store, progress);
  const SplitOutcome split = splitInput(job, std::move(examination), store, progress, &names);
  completeFinalPage(job, store, split.linesRead, progress, &names);
  return progress.pages();
}

// Listings made by one such job.
std::uint64_t listingsOfJob(int lines) {
  ScratchDirectory scratch;
  for (int n = 0; n < 500; ++n) writeFile("UNREL" + std::to_string(n) + ".DAT", "");
  writeFile("abc001.asc", "old page");
  writeFile("ABOUT.ASC", "old");
  writeFile("IN.TXT", numberedLines(lines));
  const SplitJob job{"IN.TXT", "ABC", "Tag"};

  const std::uint64_t before = files::directoryListingsOpened();
  files::FolderNames names;
  const std::vector<std::string> pages = runJob(job, names);
  const std::uint64_t listings = files::directoryListingsOpened() - before;

  // The final page counts the job's own pages and nothing deleted.
  EXPECT_EQ(pages.size(), static_cast<std::size_t>(lines / 60 + 1));
  EXPECT_EQ(pages.back(), pageName("ABC", lines / 60 + 1));
  EXPECT_TRUE(test::entriesOf(".").size() >= 500u + 1u + static_cast<unsigned>(lines / 60));
  return listings;
}

TEST(FolderListingsTest, AScreenJobListsItsFolderOnceWhateverItsPages) {
  EXPECT_EQ(listingsOfJob(130), 1u);   // 2 regular pages
  EXPECT_EQ(listingsOfJob(4019), 1u);  // 66 regular pages
}

// A folder whose entries a test gives: the disk's folder is never listed.
class FakeFolder final : public files::FolderListing {
 public:
  explicit FakeFolder(std::vector<std::pair<std::string, unsigned char>> entries)
      : entries_(std::move(entries)) {}
  int list(const std::string&, struct stat& identity, const Take& take) override {
    ++listings_;
    identity = {};
    for (const auto& [name, type] : entries_) take(name, type);
    return 0;
  }
  int listings() const { return listings_; }

 private:
  std::vector<std::pair<std::string, unsigned char>> entries_;
  int listings_ = 0;
};

// The whole job (deletions, examination, pages, final page) finds the names it needs from
// the fake folder it was handed, once, and never lists the disk's: the old page found in
// another case and deleted, the final page's count and its number moved past a folder that
// holds the name. The files themselves are on disk.
TEST(FolderListingsTest, AJobFindsItsNamesInTheFolderItIsHanded) {
  ScratchDirectory scratch;
  writeFile("abc001.asc", "old page");
  writeFile("IN.TXT", numberedLines(130));
  std::filesystem::create_directory("ABC003.ASC");
  FakeFolder folder({{"IN.TXT", DT_REG}, {"ABC003.ASC", DT_DIR}, {"abc001.asc", DT_REG}});

  const std::uint64_t before = files::directoryListingsOpened();
  files::FolderNames names(folder);
  const std::vector<std::string> pages = runJob({"IN.TXT", "ABC", "Tag"}, names);
  EXPECT_EQ(files::directoryListingsOpened(), before);
  EXPECT_EQ(folder.listings(), 1);

  // Pages 1 and 2 and the final page, counted 3 and numbered past the folder.
  EXPECT_EQ(pages, (std::vector<std::string>{"ABC001.ASC", "ABC002.ASC", "ABC004.ASC"}));
  std::vector<std::string> entries = test::entriesOf(".");
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"ABC001.ASC", "ABC002.ASC", "ABC003.ASC",
                                               "ABC004.ASC", "IN.TXT"}));
  EXPECT_NE(test::readFile("ABC004.ASC").find("Page 4"), std::string::npos);
}

// The current folder emptied and filled with the given files by another program, all within
// the clock tick of its last change: its time of change is put back to what it was.
void refillWithinTheTick(const std::vector<std::string>& files) {
  struct stat before {};
  ASSERT_EQ(::stat(".", &before), 0);
  for (const std::string& name : test::entriesOf(".")) std::filesystem::remove_all(name);
  for (const std::string& name : files) writeFile(name, numberedLines(130));
  const timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, ".", times, 0), 0);
}

// The passes of a job and its final page, as the whole-job fuzz target runs them; gives the
// final page's name.
std::string passesOfJob(const SplitJob& job) {
  LineStore store;
  SilentProgress silent;
  PageNameRecorder progress(silent);
  Examination examination = examineInput(job, store, progress);
  files::FolderNames names;  // the job's, from its pass to its final page
  const SplitOutcome split = splitInput(job, std::move(examination), store, progress, &names);
  completeFinalPage(job, store, split.linesRead, progress, &names);
  return progress.pages().empty() ? std::string() : progress.pages().back();
}

TEST(FolderListingsTest, NoNameListedByOneJobServesTheNext) {
  ScratchDirectory scratch;
  const SplitJob job{"IN.TXT", "AB", "Tag"};
  SilentProgress silent;

  // The passes alone, then the set deleted, twice in one process: the second job's final
  // page counts the folder as it is (its two pages, the temporary page and two strays), not
  // as the first job left it.
  writeFile("IN.TXT", numberedLines(130));
  EXPECT_EQ(passesOfJob(job), "AB003.ASC");
  files::FolderNames names;
  deleteOutputSet(PageSet::list(job.filePrefix, names), silent, names);
  refillWithinTheTick({"IN.TXT", "ABOUT.ASC", "AB500.ASC"});
  EXPECT_EQ(passesOfJob(job), "AB005.ASC");
}

}  // namespace
}  // namespace splintra::engine
