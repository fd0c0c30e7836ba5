#pragma once
// The display on a terminal: a FrameSink that turns the screen's cells into terminal frames
// and paces them by the moment they are asked for.
//   KeyWait, Exit   sent every time;
//   AnimationStep   sent, then a pause of about 12 ms so that a box is seen to grow;
//   Progress        sent at most about 30 times a second; a frame asked for sooner is
//                   held back, and the first frame asked for once the interval is over
//                   (of any moment, a Progress frame with nothing new included) carries
//                   its changes and bells. heldBack() tells whether one is waiting.
// Before each frame the session's signals are serviced: a terminating one ends the program
// there, unless a page file is open (process::ExitDeferral); then it ends at the first frame
// once the file is closed.

#include <chrono>
#include <functional>

#include "screen/display.h"
#include "terminal/frame.h"
#include "terminal/presenter.h"

namespace splintra::adapters {

// The display's cells, cursor and the given number of bells as a terminal frame.
terminal::Frame toTerminalFrame(const screen::Display& display, int bells);

class TerminalDisplay : public screen::FrameSink {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = std::function<Clock::time_point()>;
  using Sleep = std::function<void(std::chrono::milliseconds)>;

  static constexpr std::chrono::milliseconds kAnimationPause{12};
  static constexpr std::chrono::milliseconds kProgressInterval{33};

  explicit TerminalDisplay(terminal::Presenter& presenter, Now now = Clock::now,
                           Sleep sleep = defaultSleep);
  ~TerminalDisplay() override;

  void present(const screen::Display& display, screen::FrameMoment moment) override;

  // Ties the display to the running terminal session: reads the window size now and on
  // every repaint, lets the session's signals be serviced before each frame, and installs
  // the session's repaint handler.
  void connectSession();
  void disconnectSession();

  // True when a Progress frame was held back and no frame has been sent since.
  bool heldBack() const { return heldBack_; }

  // Sends the last frame again in full (after a window change or a return from suspension).
  void repaint();

 private:
  static void defaultSleep(std::chrono::milliseconds pause);
  static void onRepaint(void* self);
  void readWindowSize();

  terminal::Presenter& presenter_;
  Now now_;
  Sleep sleep_;
  bool connected_ = false;
  bool presenting_ = false;
  bool sentAny_ = false;
  bool heldBack_ = false;
  Clock::time_point lastSent_{};
  int bellsSeen_ = 0;
};

// For the program: starts the terminal session and attaches a TerminalDisplay writing to
// standard output to screen::display(). Returns false, with a one-line message already on
// standard error, when standard input or output is not a terminal.
bool attachTerminal();

// Detaches the display and restores the terminal (idempotent).
void detachTerminal();

}  // namespace splintra::adapters
