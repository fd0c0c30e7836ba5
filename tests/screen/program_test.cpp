// The built program: its arguments, and whole runs in a real terminal (tmux at 80 x 25)
// with keys sent to it and the screen read back.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "testing/commands.h"
#include "testing/creation_watch.h"
#include "testing/file_helpers.h"
#include "testing/scratch_directory.h"
#include "testing/screen_fixtures.h"
#include "testing/tmux_session.h"

namespace splintra::ui {
namespace {

using namespace test;
using namespace std::chrono_literals;

// Drives the built program from outside, first through a plain shell call with no terminal and
// then through a tmux pane where keys are typed and rows read back. The pane runs alongside the
// test, so each stage waits for text on the screen before sending the keys that depend on it.
// Results come back as files in a scratch directory, which each test gets afresh with its fixture.
// The macro declares a local named program and returns from the caller on failure, so it fits once
// in a scope, and only in a function returning void.
#define REQUIRE_PROGRAM()                    \
  const std::string program = programPath(); \
  ASSERT_FALSE(program.empty()) << "build/splintra not found (SPLINTRA_BUILD_DIR is set by ctest)"

class ProgramTest : public ::testing::Test {
 protected:
  // Runs the program with arguments and no terminal; gives its status.
  int run(const std::string& program, const std::string& arguments) {
    // Input comes from /dev/null and both outputs go to files, so none of the three standard
    // streams is a terminal even when the tests are started from one.
    return shell(shellQuoted(program) + " " + arguments + " </dev/null >" +
                 shellQuoted(scratch / "out") + " 2>" + shellQuoted(scratch / "err"));
  }
  std::string out() const { return readFile(scratch / "out"); }
  std::string err() const { return readFile(scratch / "err"); }
  ScratchDirectory scratch;
};

TEST_F(ProgramTest, WithoutATerminalItSaysSoAndEndsWithStatusOne) {
  REQUIRE_PROGRAM();
  EXPECT_EQ(run(program, ""), 1);
  const std::string message = err();
  // An empty message would pass the next check: find gives npos, and size() - 1 wraps round to the
  // same value.
  ASSERT_FALSE(message.empty());
  EXPECT_EQ(message.find('\n'), message.size() - 1) << message;  // one line
  EXPECT_EQ(out(), "");
}

// Shares one protocol between the pane's shell and the tests: start() launches the command,
// status() blocks until the program has ended, and only then are the other files complete enough
// to read.
class TerminalRunTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests can rely on program_ being
  // set.
  void SetUp() override {
    ASSERT_TRUE(commandAvailable("tmux")) << "tmux is not installed";
    program_ = programPath();
    ASSERT_FALSE(program_.empty()) << "build/splintra not found (SPLINTRA_BUILD_DIR)";
  }

  // The program in a pane, its status and the terminal settings before and after it kept
  // in files of the scratch directory.
  std::unique_ptr<TmuxSession> start() {
    // The status is saved in s at once because the second stty would replace $?. status.txt is
    // written last, so once it has its line, err.txt and after.txt are finished too.
    const std::string command = "stty -g > before.txt; " + shellQuoted(program_) +
                                " 2> err.txt; s=$?; stty -g > after.txt; "
                                "echo \"status=$s\" > status.txt";
    auto tmux =
        std::make_unique<TmuxSession>(scratch.path(), command, TmuxOptions{.socketTag = "ui"});
    // Not ASSERT_TRUE, which needs a function returning void; the session is handed back even when
    // it did not start.
    EXPECT_TRUE(tmux->started());
    return tmux;
  }
  bool ended() { return ::access((scratch / "status.txt").c_str(), F_OK) == 0; }
  std::string status() {
    // Waits for the line end, not just the file: the shell creates status.txt empty before echo
    // writes to it.
    waitUntil([&] {
      return readFileIfPresent(scratch / "status.txt").value_or("").find('\n') != std::string::npos;
    });
    return readFile(scratch / "status.txt");
  }
  // Call only after status(), since after.txt is written once the program has ended.
  void expectTerminalRestored() {
    // If stty failed both times, two empty files would compare equal.
    EXPECT_FALSE(readFile(scratch / "before.txt").empty());
    EXPECT_EQ(readFile(scratch / "after.txt"), readFile(scratch / "before.txt"));
  }

  ScratchDirectory scratch;
  std::string program_;
};

TEST_F(TerminalRunTest, TypicalJobAndNEndWithStatusZero) {
  writeFile(scratch / "REPORT.TXT", crlfText(inputLines(130)));
  auto tmux = start();
  ASSERT_TRUE(tmux->waitFor("Path Name to process (d:/Pathname/Filename):"));
  auto rows = tmux->capture();
  EXPECT_NE(rows[2].find("Corvanta V.2.0"), std::string::npos);
  EXPECT_NE(rows[23].find(" Splintra v.2.0"), std::string::npos);

  // Typed in lower case although the file is REPORT.TXT; the screen must show the name as it is on
  // disk.
  tmux->type("report.txt");
  tmux->keys("Enter");
  tmux->type("abc");
  tmux->keys("Enter");
  tmux->type("Quarterly");
  tmux->keys("Enter");
  ASSERT_TRUE(tmux->waitFor("Process another file? Yes No"));
  rows = tmux->capture();
  EXPECT_NE(rows[8].find("Processing File: REPORT.TXT"), std::string::npos) << rows[8];
  EXPECT_NE(rows[9].find("Line Count: 130"), std::string::npos) << rows[9];

  // One key answers the box, with no Enter.
  tmux->type("n");
  EXPECT_EQ(status(), "status=0\n");
  expectTerminalRestored();
  EXPECT_EQ(readFile(scratch / "err.txt"), "");
  for (const char* page : {"ABC001.ASC", "ABC002.ASC", "ABC003.ASC"}) {
    EXPECT_TRUE(test::isRegularFile(scratch / page)) << page;
  }
  EXPECT_FALSE(std::filesystem::exists(scratch / "ABC068.ASC"));
}

// Each box answered in turn, jobs one after the other, and X to end.
TEST_F(TerminalRunTest, EveryBoxIsAnsweredAndXEndsWithStatusZero) {
  writeFile(scratch / "REPORT.TXT", crlfText(inputLines(130)));
  writeFile(scratch / "BIG.TXT", crlfText(inputLines(4020)));
  // An existing page with the prefix abc brings up the overwrite question.
  writeFile(scratch / "ABC001.ASC", "an earlier page\r\n");
  auto tmux = start();
  ASSERT_TRUE(tmux->waitFor("Path Name to process"));

  tmux->type("nothere.txt");
  tmux->keys("Enter");
  ASSERT_TRUE(tmux->waitFor("Path name not found!"));
  EXPECT_TRUE(tmux->shows("<Any Key Continues>"));
  // F5 arrives as several bytes but must count as one key; leftovers would land in the path field
  // and spoil the next name.
  tmux->keys("F5");
  ASSERT_TRUE(tmux->waitForGone("Path name not found!"));

  tmux->type("report.txt");
  tmux->keys("Enter");
  tmux->type("abc");
  tmux->keys("Enter");
  ASSERT_TRUE(tmux->waitFor("Files already exist!"));
  tmux->type("n");
  // The next job asks the same question, so this one must be seen to go, or the later wait could
  // match the old box.
  ASSERT_TRUE(tmux->waitForGone("Files already exist!"));
  EXPECT_EQ(readFile(scratch / "ABC001.ASC"), "an earlier page\r\n");

  tmux->type("report.txt");
  tmux->keys("Enter");
  tmux->type("abc");
  tmux->keys("Enter");
  ASSERT_TRUE(tmux->waitFor("Overwrite? (y/n)"));
  tmux->type("y");
  tmux->keys("Enter");  // the tag: empty
  ASSERT_TRUE(tmux->waitFor("Process another file?"));
  EXPECT_TRUE(test::isRegularFile(scratch / "ABC003.ASC"));

  tmux->type("y");
  ASSERT_TRUE(tmux->waitForGone("Process another file?"));
  tmux->type("big.txt");
  tmux->keys("Enter");
  tmux->type("big");
  tmux->keys("Enter");
  // The second Enter leaves the tag empty.
  tmux->keys("Enter");
  ASSERT_TRUE(tmux->waitFor("File is too large to process"));
  // X ends the program from this box too, and a refused file still gives status 0 and no page.
  tmux->type("x");
  EXPECT_EQ(status(), "status=0\n");
  expectTerminalRestored();
  EXPECT_FALSE(std::filesystem::exists(scratch / "BIG001.ASC"));
}

// A page file that cannot be replaced ends the program: the terminal is put back first,
// then one line names the failure and the file, and the status is 1.
TEST_F(TerminalRunTest, FatalFileErrorRestoresTheTerminalAndEndsWithStatusOne) {
  writeFile(scratch / "REPORT.TXT", crlfText(inputLines(130)));
  writeFile(scratch / "ABC001.ASC", "read-only page\r\n");
  ::chmod((scratch / "ABC001.ASC").c_str(), 0444);
  auto tmux = start();
  ASSERT_TRUE(tmux->waitFor("Path Name to process"));
  tmux->type("REPORT.TXT");
  tmux->keys("Enter");
  tmux->type("ABC");
  tmux->keys("Enter");
  ASSERT_TRUE(tmux->waitFor("Overwrite? (y/n)"));
  tmux->type("y");
  tmux->keys("Enter");

  EXPECT_EQ(status(), "status=1\n");
  expectTerminalRestored();
  const std::string message = readFile(scratch / "err.txt");
  // Searching backwards from position 0 can match only at the start, so this tests the prefix of
  // the message.
  EXPECT_EQ(message.rfind("splintra: Permission denied: ", 0), 0u) << message;
  EXPECT_NE(message.find("ABC001.ASC"), std::string::npos) << message;
  EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
  // The alternate screen was left: the pane no longer shows the program's screen.
  EXPECT_FALSE(tmux->shows("Corvanta"));
  // The failed run must leave the old page's content as it was, even though overwriting was agreed
  // to.
  EXPECT_EQ(readFile(scratch / "ABC001.ASC"), "read-only page\r\n");
}

}  // namespace
}  // namespace splintra::ui
