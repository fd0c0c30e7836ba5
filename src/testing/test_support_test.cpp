// The helpers every other test leans on: a helper that silently gave "" or left a tmux server
// behind would make other tests pass or fail for the wrong reason.

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "testing/commands.h"
#include "testing/file_helpers.h"
#include "testing/pseudo_terminal.h"
#include "testing/random_bytes.h"
#include "testing/scratch_directory.h"
#include "testing/tmux_session.h"

namespace splintra::test {
namespace {

namespace fs = std::filesystem;

// The message of what call throws; fails when it throws nothing.
template <typename Call>
std::string thrownMessage(Call call) {
  try {
    call();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  ADD_FAILURE() << "nothing thrown";
  return "";
}

TEST(FileHelpers, ReadBackWhatWasWrittenAndFailLoudlyOtherwise) {
  ScratchDirectory scratch;
  const std::string bytes("a\0b\r\n\x1a\xff", 7);
  writeFile(scratch / "F", bytes);
  EXPECT_EQ(readFile(scratch / "F"), bytes);
  EXPECT_EQ(readFileIfPresent(scratch / "F"), bytes);
  writeFile(scratch / "F", "");
  EXPECT_EQ(readFile(scratch / "F"), "");

  // Not there: readFile names the file, readFileIfPresent says so without throwing.
  EXPECT_NE(thrownMessage([&] { readFile(scratch / "MISSING"); }).find(scratch / "MISSING"),
            std::string::npos);
  EXPECT_EQ(readFileIfPresent(scratch / "MISSING"), std::nullopt);
  // There but unreadable as a file, or not writable: both throw.
  ::mkdir((scratch / "DIR").c_str(), 0755);
  EXPECT_NE(thrownMessage([&] { readFileIfPresent(scratch / "DIR"); }).find("DIR"),
            std::string::npos);
  EXPECT_NE(thrownMessage([&] { writeFile(scratch / "NO/F", "x"); }).find("NO/F"),
            std::string::npos);
}

TEST(ScratchDirectories, GoWithTheirContentAndPutTheCurrentDirectoryBack) {
  const fs::path before = fs::current_path();
  std::string kept;
  {
    EnteredScratchDirectory scratch("unit");
    kept = scratch.path();
    EXPECT_EQ(fs::current_path(), fs::path(kept));
    EXPECT_EQ(fs::path(kept).filename().string().rfind("splintra-unit-", 0), 0u) << kept;
    fs::create_directory("SUB");
    writeFile("SUB/F", "x");
    EXPECT_EQ(entriesOf(kept), std::vector<std::string>{"SUB"});
  }
  EXPECT_EQ(fs::current_path(), before);
  EXPECT_FALSE(fs::exists(kept));
}

// Folders handed over from several threads: each name is free at once, and every folder
// with all it held is gone once the remover is; one that cannot be moved aside throws.
TEST(ScratchDirectories, BackgroundRemovalLeavesNothingBehind) {
  ScratchDirectory scratch;
  std::vector<std::string> given;
  {
    BackgroundRemoval removal;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&, t] {
        for (int n = 0; n < 5; ++n) {
          const std::string folder = scratch / ("F" + std::to_string(t) + "-" + std::to_string(n));
          fs::create_directories(folder + "/SUB");
          for (int f = 0; f < 50; ++f) writeFile(folder + "/SUB/" + std::to_string(f), "x");
          removal.remove(folder);
          EXPECT_FALSE(fs::exists(folder));
          fs::create_directory(folder);  // the name is free again
          fs::remove(folder);
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_NE(thrownMessage([&] { removal.remove(scratch / "MISSING"); }).find("MISSING"),
              std::string::npos);
  }
  EXPECT_EQ(entriesOf(scratch.path()), std::vector<std::string>{});
}

// Random bytes: appended after what is there, as many as asked, none of the excluded values
// and every other value about as often as the rest.
TEST(RandomBytes, AreEvenOverTheAllowedValuesAndNeverExcluded) {
  std::mt19937_64 random(7);
  std::string text = "kept";
  const std::size_t count = 256 * 1000 + 3;  // not a whole number of draws
  appendRandomBytes(random, count, std::string_view("\r\n\0\x1a", 4), text);
  ASSERT_EQ(text.size(), 4 + count);
  EXPECT_EQ(text.substr(0, 4), "kept");
  std::size_t seen[256] = {};
  for (std::size_t i = 4; i < text.size(); ++i) ++seen[static_cast<unsigned char>(text[i])];
  for (int value = 0; value < 256; ++value) {
    if (value == '\r' || value == '\n' || value == 0 || value == 0x1a) {
      EXPECT_EQ(seen[value], 0u) << value;
    } else {
      // 1,016 expected of each; five standard deviations either way.
      EXPECT_GT(seen[value], 856u) << value;
      EXPECT_LT(seen[value], 1176u) << value;
    }
  }
}

TEST(Commands, RunFromAnArgumentListWithNoShellInBetween) {
  const std::string text = "it's $HOME `id` \"q\" ; *";
  EXPECT_EQ(runCommand({"printf", "%s", text}).output, text);
  EXPECT_EQ(runCommand({"sh", "-c", "exit 3"}).status, 3);
  EXPECT_EQ(runCommand({"no-such-command-here"}).status, -1);
  EXPECT_EQ(shell("printf %s " + shellQuoted(text) + " | grep -qxF " + shellQuoted(text)), 0);
}

// SPLINTRA_BUILD_DIR=build, as a developer types it in the source tree, still finds the
// programs once a test has moved into a scratch folder. Shown by running this test program
// again from the build tree's parent folder with the build tree named relatively.
TEST(Commands, ARelativeBuildFolderIsTakenFromWhereTheTestsStarted) {
  if (std::getenv("SPLINTRA_TEST_RELATIVE_CHILD") != nullptr) {
    EnteredScratchDirectory scratch("relative");
    ASSERT_FALSE(programPath().empty()) << std::getenv("SPLINTRA_BUILD_DIR");
    EXPECT_EQ(programPath().front(), '/') << programPath();
    EXPECT_EQ(runCommand({programPath(), "--version"}).status, 0) << programPath();
    return;
  }
  const std::string program = programPath();
  ASSERT_FALSE(program.empty()) << "SPLINTRA_BUILD_DIR is not set (run through ctest)";
  const fs::path build = fs::path(program).parent_path();
  const fs::path self = fs::read_symlink("/proc/self/exe");
  const std::string command =
      "cd " + shellQuoted(build.parent_path().string()) +
      " && SPLINTRA_TEST_RELATIVE_CHILD=1 SPLINTRA_BUILD_DIR=" +
      shellQuoted(build.filename().string()) + " " + shellQuoted(self.string()) +
      " --gtest_filter=Commands.ARelativeBuildFolderIsTakenFromWhereTheTestsStarted >/dev/null";
  EXPECT_EQ(shell(command), 0) << command;
}

// The child runs on the terminal, in a session of its own that has it for its controlling
// terminal, with the streams asked for; output this process had not yet written is not
// written a second time by the child.
TEST(PseudoTerminal, RunsAChildOnItWithoutRepeatingOutputBufferedHere) {
  PseudoTerminal pty(24, 81);
  ASSERT_TRUE(pty.ok());
  std::fputs("[written once] ", stdout);  // no newline: still buffered here
  const int status = pty.run([]() -> int {
    winsize size{};
    const bool sized = ::ioctl(0, TIOCGWINSZ, &size) == 0 && size.ws_row == 24 && size.ws_col == 81;
    const bool controlling = ::tcgetpgrp(0) == ::getpid();
    std::printf("from the child");
    std::exit(::isatty(1) && ::isatty(2) && sized && controlling ? 4 : 5);
  });
  std::fputs("\n", stdout);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 4);
  EXPECT_EQ(pty.output, "from the child");

  PseudoTerminal other;
  ASSERT_TRUE(other.ok());
  const int errorStream =
      other.run([] { return ::isatty(0) * 1 + ::isatty(1) * 2 + ::isatty(2) * 4; }, {.err = false});
  ASSERT_TRUE(WIFEXITED(errorStream)) << errorStream;
  EXPECT_EQ(WEXITSTATUS(errorStream), 3);
}

TEST(TmuxSession, TypesTextLiterallyAndLeavesNoServerBehind) {
  ASSERT_TRUE(commandAvailable("tmux")) << "tmux is not installed";
  ScratchDirectory scratch;
  std::string socket;
  {
    // The pane's command writes what is typed into a file, so the bytes can be compared.
    TmuxSession tmux(scratch.path(), "stty raw -echo; : > ready; head -c 25 > typed; sleep 600",
                     {.columns = 60, .rows = 20, .socketTag = "unit"});
    ASSERT_TRUE(tmux.started());
    socket = tmux.format("#{socket_path}");
    EXPECT_EQ(tmux.format("#{pane_width}x#{pane_height}"), "60x20");
    ASSERT_TRUE(waitUntil([&] { return fs::exists(scratch / "ready"); }));
    tmux.type("it's $HOME `id` \"q\" ; *");
    tmux.keys("Space Enter");
    ASSERT_TRUE(
        waitUntil([&] { return readFileIfPresent(scratch / "typed").value_or("").size() == 25; }));
    EXPECT_EQ(readFile(scratch / "typed"), "it's $HOME `id` \"q\" ; * \r");
  }
  EXPECT_FALSE(socket.empty());
  EXPECT_FALSE(fs::exists(socket)) << socket;
}

}  // namespace
}  // namespace splintra::test
