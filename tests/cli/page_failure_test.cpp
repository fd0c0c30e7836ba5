// Page files that fail to be written, made to fail at a known write: by the file-size
// limit and by a device error (strace's fault injection), and a write of the final page
// that fails; a full file system that says so first.

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testing/commands.h"
#include "testing/file_helpers.h"
#include "testing/program_runs.h"
#include "testing/scratch_directory.h"
#include "testing/syscall_stop.h"

namespace splintra::cli {
namespace {

using namespace splintra::test;
namespace fs = std::filesystem;

// count lines of width characters, each ended by LF.
std::string wideLines(int count, std::size_t width) {
  std::string text;
  for (int n = 1; n <= count; ++n) {
    const std::string number = std::to_string(n) + " ";
    text += number + std::string(width - number.size(), 'w') + "\n";
  }
  return text;
}

// A small file system, unmounted again at the end.
class SmallFolder {
 public:
  SmallFolder(const std::string& path, const std::string& size) : path_(path) {
    fs::create_directory(path_);
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
  }
  ~SmallFolder() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

std::vector<std::string> injected(const std::string& fault) {
  return underStrace(
      {"-f", "-qq", "-o", "/dev/null", "-e", "trace=writev", "-e", "inject=writev:" + fault});
}

// A page that fails is removed and named; the pages before it stay whole, and nothing after
// it is written.
TEST(PageFailureTest, APageThatFailsToBeWrittenIsRemovedAndNamed) {
  ASSERT_TRUE(commandAvailable("strace")) << "strace is needed to make a write fail";
  ScratchDirectory scratch;
  // Pages of about 120 KB: 59 and 60 lines of 2,000 characters, then a final page.
  const std::string input = scratch / "in.txt";
  writeFile(input, wideLines(130, 2000));
  fs::create_directory(scratch / "ref");
  ASSERT_EQ(runSplintra(scratch / "ref", {"-p", "abc", input}).status, 0);
  const Pages reference = pagesIn(scratch / "ref");
  ASSERT_EQ(reference.size(), 3u);

  const std::string full = scratch / "full";
  const SmallFolder small(full, "200k");  // room for the first page, not the second
  if (!small.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs: " << std::strerror(errno);
  fs::create_directory(scratch / "limited");
  fs::create_directory(scratch / "eio");
  const struct {
    const char* name;
    std::string folder;
    std::vector<std::string> wrapper;
    std::string message;
    int pagesKept;
  } cases[] = {
      // 200 blocks of 512 bytes: the first page is cut at 102,400 bytes.
      {"ulimit -f",
       scratch / "limited",
       {"sh", "-c", "ulimit -f 200 && exec \"$0\" \"$@\""},
       "splintra: Disk full: ABC001.ASC\n",
       0},
      // The folder tells before anything is written that the pages cannot fit: nothing is
      // written (a disk that fills up half-way: LongTextTest).
      {"a full file system",
       full,
       {},
       "splintra: not enough room in " + full +
           ": the page files take at least 260,525 bytes, and it has 204,800 bytes free\n",
       0},
      {"a device error", scratch / "eio", injected("error=EIO:when=2"),
       "splintra: Device I/O error: ABC002.ASC\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramLaunch launch;
    launch.program = programPath();
    launch.arguments = {"-p", "abc", input};
    launch.directory = c.folder;
    launch.wrapper = c.wrapper;
    const ProgramRun r = runProgram(launch);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out, "");
    Pages kept;
    for (const auto& [name, text] : reference) {
      if (static_cast<int>(kept.size()) < c.pagesKept) kept[name] = text;
    }
    EXPECT_TRUE(pagesIn(c.folder) == kept) << "only the pages before the failed one, whole";
  }
}

// The final page is written once, straight under its name: when its write fails, the job
// fails, the page is removed and named, and the pages before it stay whole.
TEST(PageFailureTest, AFinalPageThatFailsIsRemovedAndNamed) {
  ASSERT_TRUE(commandAvailable("strace")) << "strace is needed to make a write fail";
  ScratchDirectory scratch;
  std::string text;
  for (int n = 1; n <= 150; ++n) text += std::to_string(n) + "\n";
  writeFile(scratch / "in.txt", text);
  fs::create_directory(scratch / "ref");
  writeFile(scratch / "ref/in.txt", text);
  ASSERT_EQ(runSplintra(scratch / "ref", {"-p", "abc", "in.txt"}).status, 0);
  ProgramLaunch launch;
  launch.program = programPath();
  launch.arguments = {"-p", "abc", "in.txt"};
  launch.directory = scratch.path();
  launch.wrapper = injected("error=ENOSPC:when=3");  // the third page's first write
  const ProgramRun r = runProgram(launch);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "splintra: Disk full: ABC003.ASC\n");
  Pages before = pagesIn(scratch / "ref");
  before.erase("ABC003.ASC");
  EXPECT_TRUE(pagesIn(scratch.path()) == before);
}

}  // namespace
}  // namespace splintra::cli
