// Which version of its input a job splits, when another program changes the input at a
// known point of the job: growth that goes on with the last line counted is a change of
// that line, wherever it came from, and a file put in the input's place while the job
// waits for its folder is the one split. The job is stopped by strace after its first
// page is written, or held at the folder lock by the test.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "files/unique_fd.h"
#include "testing/commands.h"
#include "testing/file_helpers.h"
#include "testing/held_folder_lock.h"
#include "testing/program_runs.h"
#include "testing/scratch_directory.h"
#include "testing/syscall_stop.h"

namespace splintra::cli {
namespace {

using namespace splintra::test;
namespace fs = std::filesystem;

// Lines "<word> 00001" to "<word> 00199", each ended by LF, and "<word> 00200 par" without
// a line end.
std::string textEndingMidLine(const std::string& word) {
  std::string text;
  for (int n = 1; n <= 199; ++n) {
    char line[32];
    std::snprintf(line, sizeof line, "%s %05d\n", word.c_str(), n);
    text += line;
  }
  return text + word + " 00200 par";
}

void append(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// Written over in place, as cp writes over an existing file: cut to nothing, then the bytes.
void writeInPlace(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

class InputVersionTest : public ::testing::Test {
 protected:
  ScratchDirectory scratch;
};

// The counted text ends inside a line; what is added after the first page is written
// either ends that line (it stays as counted) or goes on with it (a change). The text may
// also have been caught by the job half rewritten in place (cp over it): the job opened
// the old file, waited for its folder, and mapped the new text as far as it was written.
TEST_F(InputVersionTest, GrowthThatGoesOnWithTheLastLineIsAChange) {
  const std::string waiting = "splintra: waiting: another splintra is working in this folder\n";
  const std::string changed = "splintra: Input changed while it was split: in.txt\n";
  const std::string grew =
      "splintra: in.txt grew while it was split; the 200 lines counted are in the pages\n"
      "in.txt: 200 lines in 4 page files, ABC001.ASC to ABC004.ASC\n";
  const std::string newText = textEndingMidLine("fresh") + "\n";
  const std::size_t caught = 1820;  // inside line 152 of the new text
  ASSERT_NE(newText[caught - 1], '\n');
  const struct {
    const char* name;
    bool rewritten;            // rewritten in place while the job waits for its folder
    std::string afterPageOne;  // appended once the first page is written
    int status;
    std::string err;
  } cases[] = {
      {"'tial text' appended", false, "tial text\n", 1, changed},
      {"a line end appended", false, "\n", 0, grew},
      {"a CR LF and a line appended", false, "\r\nline 00201\n", 0, grew},
      {"rewritten in place, caught half written", true, newText.substr(caught), 1, changed},
  };
  fs::create_directory(scratch / "ref");
  writeFile(scratch / "ref/in.txt", textEndingMidLine("line"));
  ASSERT_EQ(runSplintra(scratch / "ref", {"-p", "abc", "in.txt"}).status, 0);
  const Pages reference = pagesIn(scratch / "ref");

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string job = scratch / "job";
    fs::remove_all(job);
    fs::create_directory(job);
    writeFile(job + "/in.txt", textEndingMidLine("line"));
    // Held open for writing here, the input gets no lease, which would hold the change made
    // below for as long as the job is stopped: this is the check of the text as read.
    const files::UniqueFd writer(::open((job + "/in.txt").c_str(), O_WRONLY | O_CLOEXEC));
    std::optional<HeldFolderLock> lock;
    if (c.rewritten) {
      lock.emplace(job);
      ASSERT_TRUE(lock->ok());
    }
    ProgramLaunch launch;
    launch.program = programPath();
    launch.arguments = {"-p", "abc", "in.txt"};
    launch.directory = job;
    StoppedRun run =
        startStoppingAfter(launch, "writev", 1, scratch / "out", scratch / "err", "/dev/null");
    if (c.rewritten) {
      // Once it says it waits, the job has opened its input and not yet mapped it.
      EXPECT_TRUE(waitUntil([&] { return readFileIfPresent(scratch / "err") == waiting; }));
      writeInPlace(job + "/in.txt", newText.substr(0, caught));
      lock->release();
    }
    waitForStop(run);
    EXPECT_GT(run.program, 0) << "the job was not stopped after its first page: "
                              << readFileIfPresent(run.log).value_or("no strace output");
    append(job + "/in.txt", c.afterPageOne);
    EXPECT_EQ(continueToEnd(run), c.status);
    EXPECT_EQ(readFile(scratch / "err"), c.rewritten ? waiting + c.err : c.err);
    if (c.status == 0) {
      EXPECT_TRUE(pagesIn(job) == reference) << "the pages are those of the text counted";
    } else {
      EXPECT_FALSE(fs::exists(job + "/ABC004.ASC")) << "no final page of changed text";
    }
  }
}

// What the input's path names once the job has its folder is what it splits: a file saved
// in its place (written beside it and renamed over it) while the job waited for another
// job's lock is split, not the one opened before the wait; one removed meanwhile is split
// as it was opened.
TEST_F(InputVersionTest, TheFileThePathNamesWhenTheJobBeginsIsSplit) {
  std::string oldText, newText;
  for (int n = 1; n <= 130; ++n) {
    oldText += "old " + std::to_string(n) + "\n";
    newText += "new " + std::to_string(n) + "\n";
  }
  newText += "new 131\n";
  const auto pagesOf = [&](const std::string& text, const std::string& folder) {
    fs::create_directory(folder);
    writeFile(folder + "/in.txt", text);
    EXPECT_EQ(runSplintra(folder, {"-p", "abc", "in.txt"}).status, 0);
    return pagesIn(folder);
  };
  const Pages oldPages = pagesOf(oldText, scratch / "old");
  const Pages newPages = pagesOf(newText, scratch / "new");
  const std::string waiting = "splintra: waiting: another splintra is working in this folder\n";
  const std::string job = scratch / "job";
  const struct {
    const char* name;
    std::function<void()> act;
    std::string summary;
    const Pages& pages;
  } cases[] = {
      {"saved by rename",
       [&] {
         writeFile(job + "/in.new", newText);
         ASSERT_EQ(::rename((job + "/in.new").c_str(), (job + "/in.txt").c_str()), 0);
       },
       "in.txt: 131 lines in 3 page files, ABC001.ASC to ABC003.ASC\n", newPages},
      {"removed", [&] { ASSERT_EQ(::unlink((job + "/in.txt").c_str()), 0); },
       "in.txt: 130 lines in 3 page files, ABC001.ASC to ABC003.ASC\n", oldPages},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(job);
    fs::create_directory(job);
    writeFile(job + "/in.txt", oldText);
    HeldFolderLock lock(job);
    ASSERT_TRUE(lock.ok());
    ProgramLaunch launch;
    launch.program = programPath();
    launch.arguments = {"-p", "abc", "in.txt"};
    launch.directory = job;
    const pid_t pid = startProgram(launch, scratch / "out", scratch / "err", "/dev/null");
    EXPECT_TRUE(waitUntil([&] { return readFileIfPresent(scratch / "err") == waiting; }));
    c.act();
    lock.release();
    EXPECT_EQ(programStatus(pid), 0);
    EXPECT_EQ(readFile(scratch / "err"), waiting + c.summary);
    EXPECT_TRUE(pagesIn(job) == c.pages);
  }
}

}  // namespace
}  // namespace splintra::cli
