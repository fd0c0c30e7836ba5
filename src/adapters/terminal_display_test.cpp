#include "adapters/terminal_display.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <string>
#include <vector>

#include "files/text_file.h"
#include "terminal/session.h"
#include "testing/file_helpers.h"
#include "testing/pseudo_terminal.h"
#include "testing/scratch_directory.h"

namespace splintra::adapters {
namespace {

using std::chrono::milliseconds;
using Moment = screen::FrameMoment;

// A presenter whose output is kept, and a clock and sleep the test drives.
struct Rig {
  std::vector<std::string> writes;
  terminal::Presenter presenter{[this](std::string_view b) { writes.emplace_back(b); }};
  TerminalDisplay::Clock::time_point now{};
  std::vector<milliseconds> sleeps;
  TerminalDisplay sink{presenter, [this] { return now; },
                       [this](milliseconds m) { sleeps.push_back(m); }};
  screen::Display display;
};

TEST(TerminalDisplay, FrameCarriesCellsCursorAndShape) {
  screen::Display display;
  display.at(1, 1) = screen::ScreenCell{0xC9, 0x4E};
  display.at(25, 80) = screen::ScreenCell{'x', 0x8F};
  display.cursor() = screen::CursorState{9, 51, true, screen::CursorShape::Block};
  const terminal::Frame frame = toTerminalFrame(display, 2);
  EXPECT_EQ(frame.cells[0], 0x4EC9);
  EXPECT_EQ(frame.cells[1], 0x0720);
  EXPECT_EQ(frame.cells[1999], 0x8F78);
  EXPECT_EQ(frame.cursorRow, 9);
  EXPECT_EQ(frame.cursorColumn, 51);
  EXPECT_TRUE(frame.cursorVisible);
  EXPECT_TRUE(frame.blockCursor);
  EXPECT_EQ(frame.bells, 2);
  display.cursor().shape = screen::CursorShape::Underline;
  EXPECT_FALSE(toTerminalFrame(display, 0).blockCursor);
}

TEST(TerminalDisplay, KeyWaitAndExitAlwaysSend) {
  Rig rig;
  for (Moment moment : {Moment::KeyWait, Moment::KeyWait, Moment::Exit}) {
    rig.display.at(2, 2).character = static_cast<std::uint8_t>('a' + rig.writes.size());
    rig.sink.present(rig.display, moment);
  }
  EXPECT_EQ(rig.writes.size(), 3u);
  EXPECT_TRUE(rig.sleeps.empty());
}

TEST(TerminalDisplay, AnimationStepsAreSentThenPaused) {
  Rig rig;
  for (int k = 0; k < 7; ++k) {
    rig.display.at(10, 10 + k).character = '#';
    rig.sink.present(rig.display, Moment::AnimationStep);
  }
  EXPECT_EQ(rig.writes.size(), 7u);
  EXPECT_EQ(rig.sleeps, std::vector<milliseconds>(7, milliseconds(12)));
}

TEST(TerminalDisplay, ProgressIsSentAtMostAboutThirtyTimesASecond) {
  Rig rig;
  // 4,019 progress reports, one every 50 microseconds: about 0.2 s of work.
  for (int line = 1; line <= 4019; ++line) {
    const std::string count = " " + std::to_string(line);
    for (std::size_t i = 0; i < count.size(); ++i) {
      rig.display.at(10, 17 + static_cast<int>(i)).character = static_cast<std::uint8_t>(count[i]);
    }
    rig.sink.present(rig.display, Moment::Progress);
    rig.now += std::chrono::microseconds(50);
  }
  EXPECT_GE(rig.writes.size(), 5u);
  EXPECT_LE(rig.writes.size(), 8u);
  // What was skipped reaches the terminal with the next frame that is sent.
  rig.sink.present(rig.display, Moment::KeyWait);
  EXPECT_EQ(rig.presenter.lastFrame(), toTerminalFrame(rig.display, 0));
}

TEST(TerminalDisplay, BellsOfSkippedFramesAreNotLost) {
  Rig rig;
  rig.sink.present(rig.display, Moment::Progress);
  rig.display.ringBell();
  rig.sink.present(rig.display, Moment::Progress);  // skipped: too soon
  rig.display.ringBell();
  rig.now += milliseconds(40);
  rig.sink.present(rig.display, Moment::Progress);
  ASSERT_EQ(rig.writes.size(), 2u);
  EXPECT_EQ(rig.writes.back(), "\a\a");
  rig.sink.present(rig.display, Moment::KeyWait);
  EXPECT_EQ(rig.writes.size(), 2u);  // nothing changed, no bell: nothing sent
}

TEST(TerminalDisplay, RepaintSendsTheLastFrameInFull) {
  Rig rig;
  rig.display.at(5, 5).character = 'Q';
  rig.sink.present(rig.display, Moment::KeyWait);
  const std::string first = rig.writes.back();
  rig.sink.repaint();
  ASSERT_EQ(rig.writes.size(), 2u);
  EXPECT_EQ(rig.writes.back(), first);
}

// A terminating signal that comes while a page file is open is not acted on by the frames
// drawn meanwhile: the file is written to its end and closed, and the first frame after that
// ends the program with 128 + the signal. Run in a child on a pseudo-terminal of its own.
TEST(TerminalDisplay, NoSignalExitWhileAPageFileIsOpen) {
  test::ScratchDirectory scratch{"ui"};
  const std::string page = scratch / "ABC001.ASC";
  test::PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  const int status = pty.run(
      [&page] {
        if (!terminal::start()) return 90;
        terminal::Presenter presenter{terminal::Presenter::fdOutput(1)};
        TerminalDisplay sink{presenter};
        sink.connectSession();
        screen::Display display;
        {
          auto out = files::TextOutput::create(page);
          out.write("first half ");
          ::raise(SIGTERM);
          for (Moment moment : {Moment::Progress, Moment::KeyWait, Moment::AnimationStep}) {
            display.at(1, 1).character = static_cast<std::uint8_t>('a' + static_cast<int>(moment));
            sink.present(display, moment);
          }
          out.write("second half");
          out.close();
        }
        sink.present(display, Moment::Progress);
        return 91;  // not reached
      },
      {.in = true, .out = true, .err = false});
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  EXPECT_EQ(test::readFile(page), "first half second half");
}

}  // namespace
}  // namespace splintra::adapters
