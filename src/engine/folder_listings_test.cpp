// What a whole job costs in listings of its folder: one, whatever the number of pages or
// of unrelated entries; and that nothing one job listed serves the next.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/final_page.h"
#include "engine/job_checks.h"
#include "engine/job_summary.h"
#include "engine/line_passes.h"
#include "engine/output_set.h"
#include "engine/page_set.h"
#include "files/directory_listing.h"
#include "testing/engine_fixtures.h"
#include "testing/file_helpers.h"
#include "testing/scratch_directory.h"

namespace splintra::engine {
namespace {

using ScratchDirectory = test::EnteredScratchDirectory;
using test::numberedLines;
using test::writeFile;

// Listings made by one job as the screens run it after a Y: the set listed, the input
// checked against it, the old set deleted, examination, splitting and the final page.
std::uint64_t listingsOfJob(int lines) {
  ScratchDirectory scratch;
  for (int n = 0; n < 500; ++n) writeFile("UNREL" + std::to_string(n) + ".DAT", "");
  writeFile("abc001.asc", "old page");
  writeFile("ABOUT.ASC", "old");
  writeFile("IN.TXT", numberedLines(lines));
  const SplitJob job{"IN.TXT", "ABC", "Tag"};
  LineStore store;
  SilentProgress silent;
  PageNameRecorder progress(silent);

  const std::uint64_t before = files::directoryListingsOpened();
  const PageSet set = PageSet::list(job.filePrefix);
  EXPECT_FALSE(inputInOutputSet(job.inputPath, set));
  EXPECT_TRUE(outputSetExists(set));
  deleteOutputSet(set, progress);
  Examination examination = examineInput(job, store, progress);
  const SplitOutcome split =
      splitInput(job, std::move(examination), store, progress);  // holds the pass's names
  const LineNumber read = split.linesRead;
  completeFinalPage(job, store, read, progress);
  const std::uint64_t listings = files::directoryListingsOpened() - before;

  EXPECT_EQ(read, lines);
  // The final page counts the job's own pages and nothing deleted.
  EXPECT_EQ(progress.pages().size(), static_cast<std::size_t>(lines / 60 + 1));
  EXPECT_EQ(progress.pages().back(), pageName("ABC", lines / 60 + 1));
  EXPECT_TRUE(test::entriesOf(".").size() >= 500u + 1u + static_cast<unsigned>(lines / 60));
  return listings;
}

TEST(FolderListingsTest, AScreenJobListsItsFolderOnceWhateverItsPages) {
  EXPECT_EQ(listingsOfJob(130), 1u);   // 2 regular pages
  EXPECT_EQ(listingsOfJob(4019), 1u);  // 66 regular pages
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
  const SplitOutcome split =
      splitInput(job, std::move(examination), store, progress);  // holds the pass's names
  const LineNumber read = split.linesRead;
  completeFinalPage(job, store, read, progress);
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
  deleteOutputSet(PageSet::list(job.filePrefix), silent);
  refillWithinTheTick({"IN.TXT", "ABOUT.ASC", "AB500.ASC"});
  EXPECT_EQ(passesOfJob(job), "AB005.ASC");
}

}  // namespace
}  // namespace splintra::engine
