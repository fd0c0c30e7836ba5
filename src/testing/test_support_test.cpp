// The helpers every other test leans on: a helper that silently gave "" or left a tmux server
// behind would make other tests pass or fail for the wrong reason.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "testing/commands.h"
#include "testing/file_helpers.h"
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

TEST(Commands, RunFromAnArgumentListWithNoShellInBetween) {
  const std::string text = "it's $HOME `id` \"q\" ; *";
  EXPECT_EQ(runCommand({"printf", "%s", text}).output, text);
  EXPECT_EQ(runCommand({"sh", "-c", "exit 3"}).status, 3);
  EXPECT_EQ(runCommand({"no-such-command-here"}).status, -1);
  EXPECT_EQ(shell("printf %s " + shellQuoted(text) + " | grep -qxF " + shellQuoted(text)), 0);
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
