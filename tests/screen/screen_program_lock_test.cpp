// The screen program in a real terminal (tmux at 80 x 25): one program per folder, and the
// record of the jobs it leaves on the terminal when it ends.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <memory>
#include <string>

#include "testing/commands.h"
#include "testing/file_helpers.h"
#include "testing/scratch_directory.h"
#include "testing/screen_fixtures.h"
#include "testing/tmux_session.h"

namespace splintra::ui {
namespace {

using namespace splintra::test;
using Tmux = TmuxSession;

class ScreenProgramLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // These tests need tmux; without it they fail, naming it.
    ASSERT_EQ(shell("command -v tmux >/dev/null 2>&1"), 0) << "tmux is not installed";
    program_ = programPath();
    ASSERT_FALSE(program_.empty()) << "build/splintra not found (SPLINTRA_BUILD_DIR)";
  }
  // The program in a pane of its own; its standard error and status go to files named
  // after tag.
  std::unique_ptr<Tmux> start(const std::string& tag) {
    const std::string command =
        shellQuoted(program_) + " 2> err-" + tag + ".txt; echo $? > status-" + tag + ".txt";
    auto tmux = std::make_unique<Tmux>(scratch.path(), command, TmuxOptions{80, 25, "lock"});
    EXPECT_TRUE(tmux->started());
    return tmux;
  }
  std::string status(const std::string& tag) {
    const std::string file = scratch / ("status-" + tag + ".txt");
    waitUntil([&] { return readFileIfPresent(file).value_or("").find('\n') != std::string::npos; });
    return readFileIfPresent(file).value_or("");
  }
  void job(Tmux& tmux, const std::string& path, const std::string& prefix) {
    tmux.type(path);
    tmux.keys("Enter");
    tmux.type(prefix);
    tmux.keys("Enter");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.waitFor("Process another file?"));
  }

  ScratchDirectory scratch;
  std::string program_;
};

TEST_F(ScreenProgramLockTest, ASecondProgramInTheFolderEndsAtOnceAndTheFirstGoesOn) {
  writeFile(scratch / "REPORT.TXT", crlfText(inputLines(130)));
  auto first = start("first");
  ASSERT_TRUE(first->waitFor("Path Name to process"));

  auto second = start("second");
  EXPECT_EQ(status("second"), "1\n");
  EXPECT_EQ(readFile(scratch / "err-second.txt"),
            "splintra: another splintra is working in this folder\n");
  // It drew nothing: no form, and the terminal never left its normal screen.
  EXPECT_FALSE(second->shows("Path Name"));
  EXPECT_EQ(second->format("#{alternate_on}"), "0");

  // The first was not disturbed.
  job(*first, "report.txt", "abc");
  first->type("n");
  EXPECT_EQ(status("first"), "0\n");
  EXPECT_TRUE(isRegularFile(scratch / "ABC003.ASC"));

  // Once it has ended, the next one runs.
  auto third = start("third");
  ASSERT_TRUE(third->waitFor("Path Name to process"));
  third->keys("Escape");  // an empty path
  ASSERT_TRUE(third->waitFor("Path name not found!"));
}

TEST_F(ScreenProgramLockTest, AKilledProgramLeavesNoLock) {
  auto killed = std::make_unique<Tmux>(scratch.path(), "exec " + shellQuoted(program_),
                                       TmuxOptions{80, 25, "lock"});
  ASSERT_TRUE(killed->started());
  ASSERT_TRUE(killed->waitFor("Path Name to process"));
  const int pid = std::stoi(killed->format("#{pane_pid}"));
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  ASSERT_TRUE(waitUntil([&] { return killed->format("#{pane_dead}") == "1"; }));

  auto next = start("next");
  EXPECT_TRUE(next->waitFor("Path Name to process"));
}

// After N, once the terminal is back, one line per completed job stays on it.
TEST_F(ScreenProgramLockTest, EachCompletedJobLeavesASummaryLine) {
  std::filesystem::create_directory(scratch / "Docs");
  writeFile(scratch / "Docs/notes.txt", crlfText(inputLines(130)));
  writeFile(scratch / "Short.txt", crlfText(inputLines(10)));
  auto tmux = start("summary");
  const std::string raw = scratch / "raw.txt";
  tmux->pipeTo(raw);
  ASSERT_TRUE(tmux->waitFor("Path Name to process"));
  job(*tmux, "docs/notes.txt", "abc");
  tmux->type("y");
  ASSERT_TRUE(tmux->waitForGone("Process another file?"));
  job(*tmux, "short.txt", "s");
  tmux->type("n");
  EXPECT_EQ(status("summary"), "0\n");
  EXPECT_EQ(readFile(scratch / "err-summary.txt"), "");
  // What the program sent after it left the alternate screen.
  const std::string expected =
      "Docs/notes.txt: 130 lines in 3 page files, ABC001.ASC to ABC003.ASC\r\n"
      "Short.txt: 10 lines in 1 page file, S001.ASC\r\n";
  const auto after = [&] {
    const std::string bytes = readFileIfPresent(raw).value_or("");
    const std::size_t left = bytes.rfind("\033[?1049l");
    return left == std::string::npos ? std::string() : bytes.substr(left + 8);
  };
  waitUntil([&] { return after() == expected; });
  EXPECT_EQ(after(), expected);
}

}  // namespace
}  // namespace splintra::ui
