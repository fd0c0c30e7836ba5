// The folder a command-line job works in is opened once: the descriptor the folder lock is
// taken on is the one its set is listed through.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "testing/commands.h"
#include "testing/file_helpers.h"
#include "testing/program_runs.h"
#include "testing/scratch_directory.h"
#include "testing/syscall_stop.h"

namespace {

using namespace splintra::test;

// The opens of "." in strace's log of a run.
std::size_t opensOfTheFolder(const std::string& log) {
  const std::string text = readFile(log);
  std::size_t opens = 0;
  for (std::size_t at = text.find("(AT_FDCWD, \".\","); at != std::string::npos;
       at = text.find("(AT_FDCWD, \".\",", at + 1)) {
    ++opens;
  }
  return opens;
}

TEST(FolderOpensTest, ACommandLineJobOpensItsFolderOnce) {
  ScratchDirectory scratch;
  std::string text;
  for (int n = 1; n <= 130; ++n) text += "line " + std::to_string(n) + "\n";
  writeFile(scratch / "in.txt", text);
  writeFile(scratch / "abc001.asc", "an old page");  // listed, and deleted under -y
  ScratchDirectory logs;
  const std::string log = logs / "strace";

  ProgramLaunch launch;
  launch.program = programPath();
  launch.arguments = {"-q", "-y", "-p", "abc", "in.txt"};
  launch.directory = scratch.path();
  launch.wrapper = underStrace({"-f", "-qq", "-o", log, "-e", "trace=open,openat"});
  const ProgramRun run = runProgram(launch);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(sortedEntriesOf(scratch.path()),
            (std::vector<std::string>{"ABC001.ASC", "ABC002.ASC", "ABC003.ASC", "in.txt"}));
  EXPECT_EQ(opensOfTheFolder(log), 1u) << readFile(log);
}

}  // namespace
