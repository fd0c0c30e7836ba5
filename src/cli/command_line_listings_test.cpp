// What a job of the command line costs in listings of its folder: one, whatever the number
// of pages or of unrelated entries. The job runs in-process, to count them.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "cli/command_line.h"
#include "engine/page_set.h"
#include "files/directory_listing.h"
#include "testing/engine_fixtures.h"
#include "testing/file_helpers.h"
#include "testing/scratch_directory.h"

namespace splintra::cli {
namespace {

using namespace splintra::test;

// A command-line job lists its folder once, for 2 pages as for 66, over an earlier set it
// deletes: the check of the input, the set's refusal or deletion, the page names and the
// final page's count all use that one listing.
TEST(SetListingsTest, ACommandLineJobListsItsFolderOnce) {
  for (const int lines : {130, 4019}) {
    EnteredScratchDirectory scratch;
    for (int n = 0; n < 500; ++n) writeFile("UNREL" + std::to_string(n) + ".DAT", "");
    writeFile("abc001.asc", "old page\r\n");
    writeFile("ABOUT.ASC", "old\r\n");
    writeFile("IN.TXT", crlfLines(lines));
    Options options;
    options.prefix = "ABC";
    options.file = "IN.TXT";
    options.yes = true;
    options.quiet = true;
    // The page names go to standard output: out of the test's way.
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    const std::uint64_t before = files::directoryListingsOpened();
    const int status = runJob(options);
    const std::uint64_t listings = files::directoryListingsOpened() - before;
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(null);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(listings, 1u) << lines << " lines";
    EXPECT_FALSE(std::filesystem::exists("abc001.asc"));
    EXPECT_TRUE(std::filesystem::exists(engine::pageName("ABC", lines / 60 + 1)));
  }
}

}  // namespace
}  // namespace splintra::cli
