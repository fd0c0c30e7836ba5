// The command line started with one of its standard descriptors closed, as a shell's n>&-
// leaves it: none of the files the program opens takes the descriptor's place, so nothing
// the program says reaches a page, and a closed standard output is a write error. Each job
// waits for the folder lock, so that the note that says so is written while the copy of a
// standard input is open.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testing/commands.h"
#include "testing/file_helpers.h"
#include "testing/held_folder_lock.h"
#include "testing/program_runs.h"
#include "testing/scratch_directory.h"

namespace splintra::cli {
namespace {

using namespace splintra::test;

std::string numberedLines(int count) {
  std::string text;
  for (int n = 1; n <= count; ++n) text += std::to_string(n) + "\n";
  return text;
}

TEST(StandardDescriptorsTest, AClosedStandardDescriptorGetsNothingOfTheJob) {
  ScratchDirectory scratch;
  writeFile(scratch / "in.txt", numberedLines(150));
  const std::string list = "BBB001.ASC\nBBB002.ASC\nBBB003.ASC\n";
  const std::string waiting = "splintra: waiting: another splintra is working in this folder\n";
  const std::string summary = "in.txt: 150 lines in 3 page files, BBB001.ASC to BBB003.ASC\n";
  const ProgramRun reference = runSplintra(scratch.path(), {"-p", "bbb", "in.txt"});
  ASSERT_EQ(reference.status, 0) << reference.err;
  const Pages pages = pagesIn(scratch.path());
  ASSERT_EQ(pages.size(), 3u);

  const struct {
    int closed;
    const char* file;
    int status;
    std::string out;  // unless closed
    std::string err;  // unless closed
    bool written;
  } cases[] = {
      {0, "in.txt", 0, list, waiting + summary, true},
      {0, "-", 1, "", "splintra: standard input: Bad file descriptor\n", false},
      {1, "in.txt", 1, "", waiting + "splintra: write error: Bad file descriptor\n", true},
      {1, "-", 1, "", waiting + "splintra: write error: Bad file descriptor\n", true},
      {2, "in.txt", 0, list, "", true},
      {2, "-", 0, list, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.closed) + ">&- with " + c.file);
    const std::string job = scratch / ("job-" + std::to_string(c.closed) + c.file);
    std::filesystem::create_directory(job);
    writeFile(job + "/in.txt", numberedLines(150));
    HeldFolderLock lock(job);
    ASSERT_TRUE(lock.ok());
    ProgramLaunch launch;
    launch.program = programPath();
    launch.arguments = {"-p", "bbb", c.file};
    launch.directory = job;
    launch.wrapper = {"sh", "-c", "exec \"$0\" \"$@\" " + std::to_string(c.closed) + ">&-"};
    const pid_t pid = startProgram(launch, scratch / "out", scratch / "err", job + "/in.txt");
    lock.waitForWaiter(pid);
    lock.release();
    EXPECT_EQ(programStatus(pid), c.status);
    if (c.closed != 1) {
      EXPECT_EQ(readFile(scratch / "out"), c.out);
    }
    if (c.closed != 2) {
      EXPECT_EQ(readFile(scratch / "err"), c.err);
    }
    if (c.written) {
      EXPECT_TRUE(pagesIn(job) == pages) << "the pages differ from those of a job with all three";
    } else {
      EXPECT_TRUE(pagesIn(job).empty());
    }
  }
}

}  // namespace
}  // namespace splintra::cli
