// What a job of the screen program costs in listings of its folder: two, one when its
// prefix is entered (for the question and the deletion) and one when the job begins (for
// its pages and its final page), for 2 pages as for 66, over an earlier set answered with Y.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/page_set.h"
#include "files/directory_listing.h"
#include "testing/engine_fixtures.h"
#include "testing/file_helpers.h"
#include "testing/scratch_directory.h"
#include "testing/screen_fixtures.h"
#include "ui/screen_flow.h"

namespace splintra::ui {
namespace {

using namespace splintra::test;

TEST(ScreenJobListingsTest, AScreenJobListsItsFolderAtItsPrefixAndWhenItBegins) {
  for (const int lines : {130, 4019}) {
    EnteredScratchDirectory scratch;
    for (int n = 0; n < 500; ++n) writeFile("UNREL" + std::to_string(n) + ".DAT", "");
    writeFile("ABC001.ASC", "old page\r\n");
    writeFile("abc068.asc", "left behind\r\n");
    writeFile("IN.TXT", crlfLines(lines));
    FlowScript script;
    startFreshProgram(script);
    script.field("IN.TXT").field("abc").type("y").field("Tag").type("n");
    const std::uint64_t before = files::directoryListingsOpened();
    {
      ScreenFlow flow;
      EXPECT_EQ(flow.run(), 0);
    }
    const std::uint64_t listings = files::directoryListingsOpened() - before;
    EXPECT_EQ(script.remaining(), 0u);
    endFreshProgram();
    EXPECT_EQ(listings, 2u) << lines << " lines";
    const int pages = lines / 60 + 1;
    EXPECT_TRUE(std::filesystem::exists(engine::pageName("ABC", pages))) << lines;
    EXPECT_FALSE(std::filesystem::exists("abc068.asc"));
  }
}

}  // namespace
}  // namespace splintra::ui
