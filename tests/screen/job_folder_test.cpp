// The screen program's job and the folder it writes to: the job lists its folder when it
// begins, so files made there while the form was filled in take part in it, and a leftover
// temporary page of any length is copied into the final page a line at a time.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "testing/commands.h"
#include "testing/file_helpers.h"
#include "testing/scratch_directory.h"
#include "testing/screen_fixtures.h"
#include "testing/tmux_session.h"

namespace splintra::ui {
namespace {

using namespace test;
namespace fs = std::filesystem;

class JobFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(commandAvailable("tmux")) << "tmux is not installed";
    ASSERT_FALSE(programPath().empty()) << "build/splintra not found (SPLINTRA_BUILD_DIR)";
    writeFile(scratch / "REPORT.TXT", crlfText(inputLines(130)));
  }

  // The program in a pane: the path and the prefix abc typed; once the tag field is
  // reached, beforeTag runs, then the tag is typed and the job runs to the closing question,
  // where atQuestion is given the program's process id.
  void runJob(const std::function<void()>& beforeTag,
              const std::function<void(pid_t)>& atQuestion = nullptr) {
    const std::string command =
        shellQuoted(programPath()) + " 2> err.txt; echo \"status=$?\" > status.txt; exec sleep 600";
    TmuxSession tmux(scratch.path(), command, {.socketTag = "jobf"});
    ASSERT_TRUE(tmux.started());
    ASSERT_TRUE(tmux.waitFor("Path Name to process"));
    tmux.type("report.txt");
    tmux.keys("Enter");
    tmux.type("abc");
    tmux.keys("Enter");
    ASSERT_TRUE(waitUntil([&] { return tmux.cursorAt(12, 33); })) << "the tag field";
    beforeTag();
    tmux.type("T");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.waitFor("Process another file?", 60s));
    if (atQuestion) atQuestion(programPid(tmux));
    tmux.type("n");
    ASSERT_TRUE(
        waitUntil([&] { return !readFileIfPresent(scratch / "status.txt").value_or("").empty(); }));
    EXPECT_EQ(readFile(scratch / "status.txt"), "status=0\n") << readFile(scratch / "err.txt");
  }

  // The program: the child of the pane's shell.
  static pid_t programPid(TmuxSession& tmux) {
    const std::string shell = tmux.format("#{pane_pid}");
    std::istringstream children(
        readFileIfPresent("/proc/" + shell + "/task/" + shell + "/children").value_or(""));
    pid_t pid = -1;
    children >> pid;
    return pid;
  }

  ScratchDirectory scratch;
};

// Made while the tag was typed: another file of the set is counted, a leftover temporary
// page is appended to and counted, and a page's name in other letters is replaced by the
// page.
TEST_F(JobFolderTest, TheJobListsItsFolderWhenItBegins) {
  const struct {
    const char* made;
    std::vector<std::string> entries;  // after the job
    const char* finalPage;
    bool holdsLeftover;
  } cases[] = {
      {"ABCX.ASC", {"ABC001.ASC", "ABC002.ASC", "ABC004.ASC", "ABCX.ASC"}, "ABC004.ASC", false},
      {"ABC068.ASC", {"ABC001.ASC", "ABC002.ASC", "ABC003.ASC"}, "ABC003.ASC", true},
      {"abc002.asc", {"ABC001.ASC", "ABC002.ASC", "ABC003.ASC"}, "ABC003.ASC", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.made);
    for (const std::string& name : entriesOf(scratch.path())) {
      if (name != "REPORT.TXT") fs::remove(scratch / name);
    }
    runJob([&] { writeFile(scratch / c.made, "left behind\r\n"); });
    std::vector<std::string> pages;
    for (const std::string& name : entriesOf(scratch.path())) {
      if (name.ends_with(".ASC") || name.ends_with(".asc")) pages.push_back(name);
    }
    std::sort(pages.begin(), pages.end());
    EXPECT_EQ(pages, c.entries);
    const std::string finalPage = readFileIfPresent(scratch / c.finalPage).value_or("");
    EXPECT_EQ(finalPage.find("left behind") != std::string::npos, c.holdsLeftover);
    EXPECT_NE(finalPage.find("Line 130"), std::string::npos) << "the remainder is on it";
  }
}

// A leftover temporary page of 10 million empty lines (20 MB) goes to the front of the
// final page without being held: the program's peak memory stays far below what holding
// its lines would take (over 600 MB).
TEST_F(JobFolderTest, ALongLeftoverIsCopiedWithoutBeingHeld) {
  constexpr std::uint64_t kLines = 10'000'000;
  {
    std::ofstream leftover(scratch / "ABC068.ASC", std::ios::binary);
    std::string lines;
    for (int i = 0; i < 100'000; ++i) lines += "\r\n";
    for (std::uint64_t i = 0; i < kLines / 100'000; ++i) leftover << lines;
  }
  std::uint64_t peakKb = 0;
  runJob([] {},
         [&](pid_t pid) {
           std::istringstream status(
               readFileIfPresent("/proc/" + std::to_string(pid) + "/status").value_or(""));
           std::string line;
           while (std::getline(status, line)) {
             if (line.rfind("VmHWM:", 0) == 0) peakKb = std::stoull(line.substr(6));
           }
         });
  EXPECT_GT(peakKb, 0u) << "the program's peak memory was not seen";
  EXPECT_LT(peakKb, 200u * 1024) << "peak memory " << peakKb / 1024 << " MB";
  EXPECT_FALSE(fs::exists(scratch / "ABC068.ASC"));
  // After the header block: the leftover's empty lines, the two empty lines before the
  // remainder, then the remainder (lines 120 to 130) and the trailer.
  const std::string finalPage = readFile(scratch / "ABC003.ASC");
  const std::size_t headerEnd = finalPage.find("Page 3\r\n\r\n") + 10;
  const std::size_t body = finalPage.find("Line 120 of the input");
  ASSERT_NE(body, std::string::npos);
  EXPECT_EQ(body - headerEnd, 2 * kLines + 4);
  EXPECT_EQ(finalPage.find_first_not_of("\r\n", headerEnd), body);
  EXPECT_TRUE(finalPage.ends_with("Line 130 of the input\r\n\r\n\r\n\r\n"));
}

}  // namespace
}  // namespace splintra::ui
