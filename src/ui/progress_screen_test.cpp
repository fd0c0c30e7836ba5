// The progress screen during a whole job: no frame is asked for while a page file is open
// (the page's writing is never held up for the terminal), and each page file's name still
// reaches the screen in a later frame.

#include "ui/progress_screen.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "adapters/terminal_display.h"
#include "testing/file_helpers.h"
#include "testing/scratch_directory.h"
#include "testing/screen_fixtures.h"
#include "ui/screen_flow.h"

namespace splintra::ui {
namespace {

using namespace test;

// The page files (names ending in .ASC) this process holds open right now.
std::vector<std::string> openPageFiles() {
  std::vector<std::string> open;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    char target[PATH_MAX];
    const ssize_t n = ::readlink(entry.path().c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    const std::string path(target, static_cast<std::size_t>(n));
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".ASC") == 0) open.push_back(path);
  }
  return open;
}

// At every frame: which page files are open, and the file name shown on the status row.
class WatchingSink : public screen::FrameSink {
 public:
  void present(const screen::Display& display, screen::FrameMoment) override {
    ++frames;
    for (const auto& path : openPageFiles()) openAtFrame.push_back(path);
    const std::string shown = Snapshot::of(display).text(24, 2, 25);
    if (names.empty() || names.back() != shown) names.push_back(shown);
  }
  int frames = 0;
  std::vector<std::string> openAtFrame;
  std::vector<std::string> names;
};

TEST(ProgressScreenTest, NoFrameWhileAPageFileIsOpenAndEveryNameIsShownAfter) {
  if (!std::filesystem::exists("/proc/self/fd")) GTEST_FAIL() << "no /proc/self/fd to look at";
  ScratchDirectory scratch;
  CurrentDirectoryGuard cwd(scratch.path());
  // 130 lines: pages 1 and 2 from the splitting pass, page 3 through the temporary file.
  writeFile(scratch / "REPORT.TXT", crlfText(inputLines(130)));
  screen::display().reset();
  WatchingSink sink;
  screen::display().attach(&sink);
  FlowScript script;
  keyboard::setKeySource(&script);
  script.field("REPORT.TXT").field("ABC").field("Quarterly").type("n");

  ScreenFlow flow;
  EXPECT_EQ(flow.run(), 0);
  keyboard::setKeySource(nullptr);
  screen::display().attach(nullptr);
  screen::display().reset();

  EXPECT_GT(sink.frames, 130);  // the sink saw the passes, not just the key waits
  EXPECT_EQ(sink.openAtFrame, std::vector<std::string>{});
  for (const char* name :
       {"Output File:  ABC001.ASC", "Output File:  ABC002.ASC", "Output File:  ABC003.ASC"}) {
    EXPECT_NE(std::find(sink.names.begin(), sink.names.end(), name), sink.names.end()) << name;
  }
}

// A pass that reads a long stretch without a line end (a huge line, a run of NUL bytes)
// reports only the bytes it has consumed. The frame the pacing held back (the examination's
// texts, asked for just after the form's last key wait) still reaches the terminal with the
// first of those reports once the interval is over.
TEST(ProgressScreenTest, ReportsOfBytesConsumedSendTheFrameHeldBack) {
  std::vector<std::string> writes;
  terminal::Presenter presenter{[&](std::string_view bytes) { writes.emplace_back(bytes); }};
  adapters::TerminalDisplay::Clock::time_point now{};
  adapters::TerminalDisplay sink{presenter, [&] { return now; }, [](std::chrono::milliseconds) {}};
  screen::display().reset();
  screen::display().attach(&sink);
  screen::display().present(screen::FrameMoment::KeyWait);
  ASSERT_EQ(writes.size(), 1u);

  ProgressScreen progress;
  now += std::chrono::milliseconds(2);
  progress.examineStarted("BIG.DAT");
  EXPECT_EQ(writes.size(), 1u);
  EXPECT_TRUE(sink.heldBack());
  now += std::chrono::milliseconds(10);
  progress.inputAdvanced(1 << 20, std::uint64_t{10} << 30);  // too soon: still held back
  EXPECT_EQ(writes.size(), 1u);
  now += adapters::TerminalDisplay::kProgressInterval;
  progress.inputAdvanced(2 << 20, std::uint64_t{10} << 30);
  EXPECT_EQ(writes.size(), 2u);
  EXPECT_FALSE(sink.heldBack());
  const terminal::Frame shown = presenter.lastFrame();
  screen::display().attach(nullptr);
  EXPECT_EQ(shown, adapters::toTerminalFrame(screen::display(), 0));
  EXPECT_EQ(Snapshot::of(screen::display()).text(9, 6, 21), "Examining File: ");
  screen::display().reset();
}

}  // namespace
}  // namespace splintra::ui
