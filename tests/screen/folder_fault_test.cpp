// The built program in a folder it may write but not list, run as a user without root's
// way past the permission bits: the set of page files there cannot be seen, so the program
// ends before it deletes or writes anything, naming the folder.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "testing/commands.h"
#include "testing/file_helpers.h"
#include "testing/scratch_directory.h"
#include "testing/tmux_session.h"

namespace splintra::ui {
namespace {

using test::commandAvailable;
using test::programPath;
using test::readFile;
using test::readFileIfPresent;
using test::ScratchDirectory;
using test::shellQuoted;
using test::TmuxSession;
using test::waitUntil;
using test::writeFile;
using namespace std::chrono_literals;

std::set<std::string> entriesOf(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Runs the program in a folder of the given name, which it shows as escapedName, quoted
// when quoted.
void expectUnlistedFolderEndsTheProgram(const std::string& folderName,
                                        const std::string& escapedName, bool quoted) {
  SCOPED_TRACE(escapedName);
  const std::string program = programPath();
  ASSERT_FALSE(program.empty()) << "build/splintra not found (SPLINTRA_BUILD_DIR)";

  ScratchDirectory scratch;
  const std::string job = scratch / folderName;
  std::filesystem::create_directory(job);
  std::string input;
  for (int n = 1; n <= 130; ++n) input += "line " + std::to_string(n) + "\r\n";
  writeFile(job + "/INPUT.TXT", input);
  writeFile(job + "/ABC001.ASC", "old page 1");
  writeFile(job + "/ABC002.ASC", "old page 2");
  for (const char* name : {"INPUT.TXT", "ABC001.ASC", "ABC002.ASC"}) {
    ASSERT_EQ(::chmod((job + "/" + name).c_str(), 0644), 0);
  }
  ASSERT_EQ(::chmod(job.c_str(), 0333), 0);  // writable and searchable, not listable
  ASSERT_EQ(::chmod(scratch.path().c_str(), 0755), 0);

  // The pane's shell keeps the program's standard error and status beside the folder. Root
  // gives up its way past the permission bits; any other user has none.
  const std::string asUser =
      ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  const std::string command = asUser + shellQuoted(program) +
                              " 2> ../err.txt; echo \"status=$?\" > ../status.txt; exec sleep 600";
  TmuxSession tmux(job, command, {.socketTag = "fldr"});
  ASSERT_TRUE(tmux.started());
  const auto ended = [&] {
    return !readFileIfPresent(scratch / "status.txt").value_or("").empty();
  };

  ASSERT_TRUE(tmux.waitFor("Path Name to process"));
  tmux.type("input.txt");
  tmux.keys("Enter");
  tmux.type("abc");
  tmux.keys("Enter");
  // Wherever the set is first looked for, answer what is asked until the program ends.
  waitUntil([&] {
    if (tmux.shows("Overwrite? (y/n)")) tmux.type("y");
    if (tmux.cursorAt(12, 33)) tmux.keys("Enter");  // the tag field
    return ended();
  });

  EXPECT_EQ(readFile(scratch / "status.txt"), "status=1\n");
  const std::string shown = scratch.path() + "/" + escapedName;
  EXPECT_EQ(readFile(scratch / "err.txt"),
            "splintra: Permission denied: " + (quoted ? "$'" + shown + "'" : shown) + "\n");
  EXPECT_EQ(tmux.format("#{alternate_on}"), "0");
  ASSERT_EQ(::chmod(job.c_str(), 0755), 0);
  EXPECT_EQ(entriesOf(job), (std::set<std::string>{"INPUT.TXT", "ABC001.ASC", "ABC002.ASC"}));
  EXPECT_EQ(readFile(job + "/ABC001.ASC"), "old page 1");
  EXPECT_EQ(readFile(job + "/ABC002.ASC"), "old page 2");
}

TEST(FolderFaultTest, AFolderThatCannotBeListedEndsTheProgramBeforeAnythingIsDeleted) {
  ASSERT_TRUE(commandAvailable("tmux")) << "tmux is needed for this test";
  ASSERT_TRUE(commandAvailable("setpriv")) << "setpriv is needed for this test";
  expectUnlistedFolderEndsTheProgram("job", "job", false);
}

// The message is the screen program's stderr line, and a name with a line end is quoted,
// the whole path with it.
TEST(FolderFaultTest, AFolderNameWithALineEndIsQuotedOnTheErrorLine) {
  ASSERT_TRUE(commandAvailable("tmux")) << "tmux is needed for this test";
  ASSERT_TRUE(commandAvailable("setpriv")) << "setpriv is needed for this test";
  expectUnlistedFolderEndsTheProgram("jo\nb", "jo\\nb", true);
}

}  // namespace
}  // namespace splintra::ui
