// What a whole job costs in listings of its folder: a fixed number, whatever the number of
// pages or of unrelated entries.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/final_page.h"
#include "engine/line_passes.h"
#include "engine/output_set.h"
#include "files/directory_listing.h"
#include "testing/engine_fixtures.h"
#include "testing/file_helpers.h"
#include "testing/scratch_directory.h"

namespace splintra::engine {
namespace {

using ScratchDirectory = test::EnteredScratchDirectory;
using test::numberedLines;
using test::RecordingProgress;
using test::writeFile;

// Listings made by one job as the screens run it after a Y: the old set deleted,
// examination, splitting and the final page.
std::uint64_t listingsOfJob(int lines) {
  ScratchDirectory scratch;
  for (int n = 0; n < 500; ++n) writeFile("UNREL" + std::to_string(n) + ".DAT", "");
  writeFile("abc001.asc", "old page");
  writeFile("IN.TXT", numberedLines(lines));
  const SplitJob job{"IN.TXT", "ABC", "Tag"};
  LineStore store;
  RecordingProgress progress;

  const std::uint64_t before = files::directoryListingsOpened();
  deleteOutputSet(job.filePrefix, progress);
  Examination examination = examineInput(job, store, progress);
  const LineNumber read = splitInput(job, examination, store, progress);
  completeFinalPage(job, store, read, progress);
  const std::uint64_t listings = files::directoryListingsOpened() - before;

  EXPECT_EQ(read, lines);
  EXPECT_TRUE(test::entriesOf(".").size() >= 500u + 1u + static_cast<unsigned>(lines / 60));
  return listings;
}

TEST(FolderListingsTest, AJobListsItsFolderAFixedNumberOfTimesWhateverItsPages) {
  const std::uint64_t small = listingsOfJob(130);   // 2 regular pages
  const std::uint64_t large = listingsOfJob(4019);  // 66 regular pages
  EXPECT_EQ(small, large);
  // The old set's scan, and the splitting pass's own listing at its first page: the page
  // names are looked up in the names it listed, and the final page's count taken from them,
  // kept as the job's own changes follow.
  EXPECT_EQ(large, 2u);
}

}  // namespace
}  // namespace splintra::engine
