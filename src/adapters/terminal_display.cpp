/*
 * Turns the screen layer's grid into terminal frames and decides when each goes out. A frame
 * request passes through signal servicing, the progress limit and the bell count before the
 * presenter gets it; a repaint bypasses these and repeats the last frame sent. Attaching starts
 * the session first, then connects the display to it, then makes it the screen's sink; detaching
 * undoes this in reverse.
 */
#include "adapters/terminal_display.h"

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "terminal/session.h"

namespace splintra::adapters {

// The screen layer and the terminal layer each define the PC text grid; cells are copied
// from one to the other index for index.
static_assert(screen::kRows == terminal::kFrameRows &&
              screen::kColumns == terminal::kFrameColumns &&
              screen::kCellCount == terminal::kFrameCells);

terminal::Frame toTerminalFrame(const screen::Display& display, int bells) {
  terminal::Frame frame;
  const auto& cells = display.cells();
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // Character in the low byte, attribute in the high one: 0xC9 with 0x4E gives 0x4EC9.
    frame.cells[i] = static_cast<std::uint16_t>(cells[i].character | cells[i].attribute << 8);
  }
  const screen::CursorState& cursor = display.cursor();
  // Positions count from 1; one outside the grid is pulled to its nearest edge.
  frame.cursorRow = std::clamp(cursor.row, 1, screen::kRows);
  frame.cursorColumn = std::clamp(cursor.column, 1, screen::kColumns);
  frame.cursorVisible = cursor.visible;
  frame.blockCursor = cursor.shape == screen::CursorShape::Block;
  frame.bells = bells;
  return frame;
}

TerminalDisplay::TerminalDisplay(terminal::Presenter& presenter, Now now, Sleep sleep)
    : presenter_(presenter), now_(std::move(now)), sleep_(std::move(sleep)) {}

TerminalDisplay::~TerminalDisplay() {
  // The session's handler holds a raw pointer to this object, so it must be cleared before the
  // object goes.
  disconnectSession();
}

void TerminalDisplay::defaultSleep(std::chrono::milliseconds pause) {
  std::this_thread::sleep_for(pause);
}

void TerminalDisplay::present(const screen::Display& display, screen::FrameMoment moment) {
  if (connected_) {
    // A repaint asked for here only marks the terminal unknown: the frame below is then
    // sent in full.
    presenting_ = true;
    terminal::serviceSignals();
    presenting_ = false;
  }
  const Clock::time_point now = now_();
  if (moment == screen::FrameMoment::Progress && sentAny_ && now - lastSent_ < kProgressInterval) {
    // Returns before bellsSeen_ and lastSent_ change, so the held bells stay owed and the interval
    // still runs from the last frame sent.
    heldBack_ = true;
    return;
  }
  heldBack_ = false;
  // Bells are counted by the display; a reset of the display starts the count again.
  const int rung = display.bellsRung();
  // With 1 seen and 3 rung, 2 are sent; after a reset, 3 seen and 1 rung sends 1.
  const int bells = rung >= bellsSeen_ ? rung - bellsSeen_ : rung;
  bellsSeen_ = rung;
  presenter_.present(toTerminalFrame(display, bells));
  sentAny_ = true;
  lastSent_ = now;
  if (moment == screen::FrameMoment::AnimationStep) sleep_(kAnimationPause);
}

void TerminalDisplay::connectSession() {
  connected_ = true;
  readWindowSize();
  terminal::setRepaintHandler(&TerminalDisplay::onRepaint, this);
}

void TerminalDisplay::disconnectSession() {
  if (!connected_) return;
  terminal::setRepaintHandler(nullptr, nullptr);
  connected_ = false;
}

void TerminalDisplay::onRepaint(void* self) {
  static_cast<TerminalDisplay*>(self)->repaint();
}

void TerminalDisplay::readWindowSize() {
  int rows = 0, columns = 0;
  if (terminal::windowSize(rows, columns)) presenter_.setWindowSize(rows, columns);
}

void TerminalDisplay::repaint() {
  if (connected_) readWindowSize();
  presenter_.invalidate();
  // Before any frame there is nothing to repeat, and inside present() the send is left to that
  // call.
  if (!presenting_ && sentAny_) presenter_.present(presenter_.lastFrame());
}

namespace {

// The display refers to the presenter, so it is declared second and destroyed first.
struct Attached {
  terminal::Presenter presenter{terminal::Presenter::fdOutput(STDOUT_FILENO)};
  TerminalDisplay display{presenter};
};

std::unique_ptr<Attached>& attached() {
  static std::unique_ptr<Attached> instance;
  return instance;
}

}  // namespace

bool attachTerminal() {
  if (attached()) return true;
  if (!terminal::start()) return false;
  attached() = std::make_unique<Attached>();
  attached()->display.connectSession();
  screen::display().attach(&attached()->display);
  return true;
}

void detachTerminal() {
  if (attached()) {
    // Another sink attached since then is left in place; ours is removed before it is destroyed.
    if (screen::display().sink() == &attached()->display) screen::display().attach(nullptr);
    attached().reset();
  }
  terminal::stop();
}

}  // namespace splintra::adapters
