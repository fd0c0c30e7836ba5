// The command line, run as a process, against an input that another program changes while
// the job is under way (the job, at the lowest priority, is stopped once its second page is
// there, the input changed, and the job let go on): a change that leaves the counted text alone
// lets the job finish with the pages it would have written anyway; any other ends it with every
// page it wrote complete and correct. Also what a text on standard input costs in disk.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "files/unique_fd.h"
#include "testing/commands.h"
#include "testing/creation_watch.h"
#include "testing/file_helpers.h"
#include "testing/program_runs.h"
#include "testing/scratch_directory.h"
#include "testing/shared_processor.h"

namespace splintra::cli {
namespace {

using namespace splintra::test;
namespace fs = std::filesystem;

constexpr int kLines = 4019;
constexpr std::size_t kWidth = 8000;  // 67 pages of about 480 KB

std::string lineText(int n, char fill) {
  std::string text = "L" + std::to_string(n) + " ";
  return text + std::string(kWidth - text.size(), fill);
}

std::string textOf(char fill, int lines = kLines) {
  std::string text;
  text.reserve(static_cast<std::size_t>(lines) * (kWidth + 2));
  for (int n = 1; n <= lines; ++n) text += lineText(n, fill) + "\r\n";
  return text;
}

// Byte offset of line n's first character.
off_t offsetOf(int n) {
  return static_cast<off_t>(n - 1) * static_cast<off_t>(kWidth + 2);
}

class InputChangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    original_ = textOf('.');
    fs::create_directory(scratch_ / "ref");
    writeFile(scratch_ / "ref/notes.txt", original_);
    const ProgramRun reference = run({"-p", "ABC", "notes.txt"}, scratch_ / "ref");
    ASSERT_EQ(reference.status, 0) << reference.err;
    reference_ = pagesIn(scratch_ / "ref");
    ASSERT_EQ(reference_.size(), 67u);
    referenceErr_ = reference.err;
    fs::create_directory(job_);
    writeFile(job_ + "/notes.txt", original_);
  }

  ProgramRun run(std::vector<std::string> arguments, const std::string& directory) {
    return runSplintra(directory, std::move(arguments));
  }

  // Runs the job in job_, stopped once its second page is there while `act` changes the
  // input (the job has not reached its last page then: at the lowest priority on the test's own
  // processor it cannot run far ahead of the test).
  ProgramRun runChangedMidJob(const std::function<void()>& act) {
    CreationWatch watch(job_);
    EXPECT_TRUE(watch.ok());
    ProgramLaunch launch;
    launch.program = programPath();
    launch.arguments = {"-p", "ABC", "notes.txt"};
    launch.directory = job_;
    const SharedProcessor processor;
    launch.wrapper = processor.lowPriorityWrapper();
    const std::string out = scratch_ / "out", err = scratch_ / "err";
    // Held open for writing here, the input gets no lease, which would hold the change for
    // as long as the job is stopped: this is the check of the text as read, at the pace of
    // a checked job (a lease's writer is held in the engine's own tests).
    const files::UniqueFd writer(::open((job_ + "/notes.txt").c_str(), O_WRONLY | O_CLOEXEC));
    const pid_t pid = startProgram(launch, out, err, "/dev/null");
    const bool seen = watch.waitFor("ABC002.ASC");
    ::kill(pid, SIGSTOP);
    EXPECT_TRUE(seen) << "the job never wrote its second page";
    EXPECT_FALSE(fs::exists(job_ + "/ABC066.ASC")) << "the job was not held in time";
    act();
    ::kill(pid, SIGCONT);
    ProgramRun r;
    r.status = programStatus(pid);
    r.out = readFile(out);
    r.err = readFile(err);
    return r;
  }

  // Every page written is the page an unchanged input gives; the last is not there.
  void expectOnlyCompletePages(const std::string& directory = "") {
    const Pages pages = pagesIn(directory.empty() ? job_ : directory);
    EXPECT_LT(pages.size(), reference_.size());
    EXPECT_GE(pages.size(), 2u);
    int page = 0;
    for (const auto& [name, text] : pages) {
      char expected[32];
      std::snprintf(expected, sizeof expected, "ABC%03d.ASC", ++page);
      EXPECT_EQ(name, expected) << "the pages written are 1, 2, ... without a gap";
      EXPECT_TRUE(text == reference_.at(name)) << name << " differs from the unchanged job's";
    }
  }

  ScratchDirectory scratch_;
  BackgroundRemoval removal_;  // the folder of a case is deleted while the next one runs
  std::string job_ = scratch_ / "job";
  std::string original_;
  Pages reference_;
  std::string referenceErr_;
};

void writeAt(const std::string& path, off_t offset, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// Appended to, the input gives the lines counted, and the job says that it grew.
TEST_F(InputChangeTest, LinesAppendedLeaveTheCountedLinesInThePages) {
  const std::string input = job_ + "/notes.txt";
  const ProgramRun r = runChangedMidJob([&] {
    const int fd = ::open(input.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    const std::string more = textOf(',', 100);
    ASSERT_EQ(::write(fd, more.data(), more.size()), static_cast<ssize_t>(more.size()));
    ::close(fd);
  });
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "splintra: notes.txt grew while it was split; the 4,019 lines counted are in the "
            "pages\n" +
                referenceErr_);
  EXPECT_TRUE(pagesIn(job_) == reference_);
}

// What changes the entry or its times but no byte of the text lets the job go on from the
// file it opened, without a word.
TEST_F(InputChangeTest, NewTimesModesNamesOrAFileSavedInItsPlaceChangeNothing) {
  const std::string input = job_ + "/notes.txt";
  const struct {
    const char* name;
    std::function<void()> act;
  } cases[] = {
      {"touch", [&] { ::utimensat(AT_FDCWD, input.c_str(), nullptr, 0); }},
      {"touch -a",
       [&] {
         const timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
         ::utimensat(AT_FDCWD, input.c_str(), times, 0);
       }},
      {"chmod", [&] { ::chmod(input.c_str(), 0400); }},
      {"ln", [&] { ASSERT_EQ(::link(input.c_str(), (job_ + "/other.txt").c_str()), 0); }},
      {"mv", [&] { ::rename(input.c_str(), (job_ + "/moved.txt").c_str()); }},
      {"rm", [&] { ::unlink(input.c_str()); }},
      {"saved by rename",
       [&] {
         writeFile(job_ + "/notes.new", textOf('#'));
         ::rename((job_ + "/notes.new").c_str(), input.c_str());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    removal_.remove(job_);
    fs::create_directory(job_);
    writeFile(input, original_);
    const ProgramRun r = runChangedMidJob(c.act);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, referenceErr_);
    EXPECT_TRUE(pagesIn(job_) == reference_);
  }
}

// Cut short or written over, through write or through another program's shared mapping
// (which changes no time), the input ends the job naming it; every page written before the
// change showed is complete, and no page holds changed text.
TEST_F(InputChangeTest, ACutOrARewriteEndsTheJobWithEveryPageWrittenComplete) {
  const std::string input = job_ + "/notes.txt";
  const auto throughSharedMapping = [&] {
    const pid_t writer = ::fork();
    if (writer == 0) {
      const int fd = ::open(input.c_str(), O_RDWR);
      const auto size = static_cast<std::size_t>(::lseek(fd, 0, SEEK_END));
      auto* bytes =
          static_cast<char*>(::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
      if (bytes == MAP_FAILED) ::_exit(1);
      for (int n = 2000; n <= kLines; n += 100) bytes[offsetOf(n) + 100] = '*';
      ::_exit(::msync(bytes, size, MS_SYNC) == 0 ? 0 : 2);
    }
    int status = 0;
    ::waitpid(writer, &status, 0);
    ASSERT_EQ(status, 0);
  };
  const struct {
    const char* name;
    std::function<void()> act;
  } cases[] = {
      {"truncate -s 100000", [&] { ASSERT_EQ(::truncate(input.c_str(), 100000), 0); }},
      {"rewritten shorter (>)", [&] { writeFile(input, textOf(',', 3000)); }},
      {"rewritten, the same size", [&] { writeAt(input, 0, textOf(',')); }},
      {"rewritten larger", [&] { writeFile(input, textOf(',', 4100)); }},
      {"one byte written in place", [&] { writeAt(input, offsetOf(3000) + 7, "!"); }},
      {"written through a shared mapping", throughSharedMapping},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    removal_.remove(job_);
    fs::create_directory(job_);
    writeFile(input, original_);
    const ProgramRun r = runChangedMidJob(c.act);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "splintra: Input changed while it was split: notes.txt\n");
    expectOnlyCompletePages();
  }
}

// A read error past some offset (a failing disk, a network or FUSE file system) is the
// device's error, never the input's end: the job ends naming the input and writes no page
// of a text it could not count.
TEST_F(InputChangeTest, AReadErrorPastAnOffsetIsADeviceIoError) {
  const std::string server = builtProgram("tools/failing_fs/failing_fs");
  ASSERT_FALSE(server.empty()) << "tools/failing_fs/failing_fs is not built";
  const std::string mountPoint = scratch_ / "failing";
  fs::create_directory(mountPoint);
  ProgramLaunch launch;
  launch.program = server;
  launch.arguments = {mountPoint, scratch_ / "ref/notes.txt", std::to_string(offsetOf(2398))};
  const pid_t pid = startProgram(launch, scratch_ / "fs.out", scratch_ / "fs.err", "/dev/null");
  const std::string input = mountPoint + "/notes.txt";
  const bool mounted = waitUntil([&] {
    struct stat st {};
    return ::stat(input.c_str(), &st) == 0;
  });
  if (mounted) {
    const ProgramRun r = run({"-p", "ABC", input}, job_);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "splintra: Device I/O error: " + input + "\n");
    EXPECT_TRUE(pagesIn(job_).empty());
  }
  ::umount2(mountPoint.c_str(), MNT_DETACH);
  const int serverStatus = programStatus(pid);
  // Mounting it takes root; as another user the test cannot run.
  if (!mounted && ::geteuid() != 0) {
    GTEST_SKIP() << "cannot mount the failing file system: " << readFile(scratch_ / "fs.err");
  }
  EXPECT_EQ(serverStatus, 0);
  ASSERT_TRUE(mounted) << "cannot mount the failing file system: " << readFile(scratch_ / "fs.err");
}

// A small file system, so that a copy that kept more than the text could not go unseen.
class SmallFolder {
 public:
  explicit SmallFolder(const std::string& path) : path_(path) {
    fs::create_directory(path_);
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=1m") == 0;
  }
  ~SmallFolder() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

// The copy of a text on standard input ends at its Ctrl-Z and keeps no NULs under the DOS
// rules, and ends at the first NUL under the Linux rules: an endless stream after a Ctrl-Z,
// or 50 MB of NULs, fits in a file system of 1 MB and ends at once.
TEST_F(InputChangeTest, StandardInputIsCopiedNoFurtherThanItsText) {
  const std::string folder = scratch_ / "small";
  const SmallFolder small(folder);
  if (!small.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs: " << std::strerror(errno);
  const struct {
    const char* command;
    const char* rules;
    int status;
    const char* output;
  } cases[] = {
      {"(printf 'a\\r\\n\\032'; yes) | ", "--dos", 0,
       "Z001.ASC\nstandard input: 1 line in 1 page file, Z001.ASC\n"},
      {"yes '' | tr '\\n' '\\0' | head -c 50M | ", "--dos", 0,
       "Z001.ASC\nstandard input: 1 line in 1 page file, Z001.ASC\n"},
      {"(printf 'a\\n'; yes '' | tr '\\n' '\\0' | head -c 50M) | ", "--lf", 1,
       "splintra: standard input: binary file (a NUL byte at offset 2); --dos takes it as DOS "
       "text\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    fs::remove(folder + "/Z001.ASC");
    const auto start = std::chrono::steady_clock::now();
    const CommandResult r =
        runCommand({"sh", "-c",
                    "cd " + shellQuoted(folder) + " && " + c.command + "timeout 20 " +
                        shellQuoted(programPath()) + " " + c.rules + " -p z - 2>&1"});
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_EQ(r.output, c.output);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  }
}

}  // namespace
}  // namespace splintra::cli
