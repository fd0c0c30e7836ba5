// The command line's messages, run as a process: names that are shown escaped, errors told
// in the C library's words, and the folder named where the folder is what failed.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/commands.h"
#include "testing/engine_fixtures.h"
#include "testing/file_helpers.h"
#include "testing/program_runs.h"
#include "testing/scratch_directory.h"

namespace splintra::cli {
namespace {

using namespace splintra::test;

struct MessageCase {
  const char* what;
  std::vector<std::string> arguments;
  std::string directory;  // under the scratch directory; empty: the scratch directory
  std::string input;      // standard input's text
  std::vector<std::string> wrapper;
  int status;
  std::string err;
  std::string out;
};

class MessagesTest : public ::testing::Test {
 protected:
  ProgramRun run(const MessageCase& c) {
    ProgramLaunch launch;
    launch.program = programPath();
    launch.arguments = c.arguments;
    launch.directory = c.directory.empty() ? scratch.path() : scratch / c.directory;
    launch.input = c.input;
    launch.wrapper = c.wrapper;
    return runProgram(launch);
  }
  void runAll(const std::vector<MessageCase>& cases) {
    for (const MessageCase& c : cases) {
      const ProgramRun r = run(c);
      EXPECT_EQ(r.status, c.status) << c.what;
      EXPECT_EQ(r.err, c.err) << c.what;
      EXPECT_EQ(r.out, c.out) << c.what;
    }
  }
  // A file system of its own at scratch/name, removed with the fixture.
  void mountTmpfs(const std::string& name, unsigned long flags, const char* options) {
    const std::string point = scratch / name;
    std::filesystem::create_directory(point);
    if (::mount("tmpfs", point.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | flags, options) != 0) {
      GTEST_SKIP() << "cannot mount a small file system here (" << std::strerror(errno) << ")";
    }
    mounts_.push_back(point);
  }
  void TearDown() override {
    for (const std::string& point : mounts_) ::umount2(point.c_str(), MNT_DETACH);
  }
  ScratchDirectory scratch;

 private:
  std::vector<std::string> mounts_;
};

// A name with a line end, an escape sequence or bytes that are not UTF-8 is quoted with
// escapes, in the summary and in the messages; the page names on standard output stay.
TEST_F(MessagesTest, NamesWithControlBytesOrNotUtf8AreQuotedWithEscapes) {
  writeFile(scratch / "a\nb.txt", crlfLines(2));
  writeFile(scratch / "x\x1b]0;TITLE\x07.txt", crlfLines(1));
  std::filesystem::create_directory(scratch / "sub\tdir");
  runAll({
      {"a line end",
       {"-p", "a", "a\nb.txt"},
       "",
       "",
       {},
       0,
       "$'a\\nb.txt': 2 lines in 1 page file, A001.ASC\n",
       "A001.ASC\n"},
      {"a title sequence",
       {"-p", "t", "x\x1b]0;TITLE\x07.txt"},
       "",
       "",
       {},
       0,
       "$'x\\e]0;TITLE\\a.txt': 1 line in 1 page file, T001.ASC\n",
       "T001.ASC\n"},
      {"missing, not UTF-8",
       {"-p", "b", "\xff.txt"},
       "",
       "",
       {},
       1,
       "splintra: File not found: $'\\xff.txt'\n",
       ""},
      {"missing folder",
       {"-p", "b", "-C", "no\nwhere", "a\nb.txt"},
       "",
       "",
       {},
       1,
       "splintra: $'no\\nwhere': No such folder\n",
       ""},
      {"a folder as input",
       {"-p", "b", "sub\tdir"},
       "",
       "",
       {},
       1,
       "splintra: Not a file but a folder: $'sub\\tdir'\n",
       ""},
  });
}

// Errors the DOS vocabulary has no name for say what happened in the C library's words,
// after the name.
TEST_F(MessagesTest, ErrorsOutsideTheVocabularyAreToldInTheCLibrarysWords) {
  std::filesystem::create_symlink("loop1", scratch / "loop1");
  const std::string socketPath = scratch / "sock";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const std::string longName(300, 'n');
  runAll({
      {"a symlink loop",
       {"-p", "x", "loop1"},
       "",
       "",
       {},
       1,
       "splintra: loop1: Too many levels of symbolic links\n",
       ""},
      {"a name too long",
       {"-p", "x", longName},
       "",
       "",
       {},
       1,
       "splintra: " + longName + ": File name too long\n",
       ""},
      {"a socket", {"-p", "x", "sock"}, "", "", {}, 1, "splintra: sock: Not a regular file\n", ""},
      {"a closed standard input",
       {"-p", "x", "-"},
       "",
       "",
       {"sh", "-c", "exec \"$0\" \"$@\" <&-"},
       1,
       "splintra: standard input: Bad file descriptor\n",
       ""},
  });
  ::close(listener);
  EXPECT_EQ(sortedEntriesOf(scratch.path()), (std::vector<std::string>{"loop1", "sock"}));
}

// Where the folder is what failed (full while standard input is copied into it, on a
// read-only file system), the message names the folder: as given with -C, else its path.
TEST_F(MessagesTest, AFullOrReadOnlyFolderIsNamed) {
  mountTmpfs("small", 0, "size=64k");
  mountTmpfs("ro", MS_RDONLY, "size=64k");
  if (IsSkipped()) return;
  writeFile(scratch / "REPORT.TXT", crlfLines(130));
  const std::string text = crlfLines(4000, std::string(70, 'w') + "\r\n");
  runAll({
      {"full, -C",
       {"-p", "x", "-C", "small", "-"},
       "",
       text,
       {},
       1,
       "splintra: Disk full: small\n",
       ""},
      {"full, started there",
       {"-p", "x", "-"},
       "small",
       text,
       {},
       1,
       "splintra: Disk full: " + (scratch / "small") + "\n",
       ""},
      {"read-only, started there",
       {"-p", "x", "../REPORT.TXT"},
       "ro",
       "",
       {},
       1,
       "splintra: Permission denied: " + (scratch / "ro") + "\n",
       ""},
      {"read-only, standard input",
       {"-p", "x", "-"},
       "ro",
       "a\r\n",
       {},
       1,
       "splintra: Permission denied: " + (scratch / "ro") + "\n",
       ""},
  });
  EXPECT_EQ(sortedEntriesOf(scratch / "small"), std::vector<std::string>{});
}

}  // namespace
}  // namespace splintra::cli
