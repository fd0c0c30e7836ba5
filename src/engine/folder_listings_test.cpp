// What a whole job costs in listings of its folder: one, whatever the number of pages or
// of unrelated entries.

#include <gtest/gtest.h>

#include <cstdint>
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
  const LineNumber read = splitInput(job, examination, store, progress);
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

}  // namespace
}  // namespace splintra::engine
