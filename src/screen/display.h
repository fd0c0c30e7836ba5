#pragma once
// The display port: the 80 x 25 cell grid, the cursor and the bell.
//
// Every screen operation writes into the one Display of the process; nothing else touches
// the terminal. A FrameSink (the terminal presenter in the program, nothing in tests) is
// told when a frame is due and reads the cells back.

#include <array>
#include <cstddef>
#include <cstdint>

namespace splintra::screen {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;
inline constexpr int kCellCount = kRows * kColumns;

// One cell: the code page 437 character and its attribute byte.
struct ScreenCell {
  std::uint8_t character = 32;
  std::uint8_t attribute = 0x07;
  friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

enum class CursorShape { Underline, Block };

struct CursorState {
  int row = 1;     // 1..25
  int column = 1;  // 1..80
  bool visible = true;
  CursorShape shape = CursorShape::Underline;
  friend bool operator==(const CursorState&, const CursorState&) = default;
};

// Why a frame is presented; the presenter decides pacing from it.
enum class FrameMoment {
  KeyWait,        // before every wait for a key: always sent
  AnimationStep,  // after each explode frame: sent, then a short pause
  Progress,       // during the engine's passes: sent at most about 30 times a second
  Exit,           // at exit: always sent
};

class Display;

class FrameSink {
 public:
  virtual ~FrameSink() = default;
  virtual void present(const Display& display, FrameMoment moment) = 0;
};

class Display {
 public:
  using Cells = std::array<ScreenCell, kCellCount>;

  Cells& cells() { return cells_; }
  const Cells& cells() const { return cells_; }
  // Index in cells() of a 1-based row and column; the caller keeps them on the screen.
  static constexpr std::size_t indexOf(int row, int column) {
    return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(kColumns) +
           static_cast<std::size_t>(column - 1);
  }
  // Cell at a 1-based row and column; the caller keeps them on the screen.
  ScreenCell& at(int row, int column) { return cells_[indexOf(row, column)]; }
  const ScreenCell& at(int row, int column) const { return cells_[indexOf(row, column)]; }

  CursorState& cursor() { return cursor_; }
  const CursorState& cursor() const { return cursor_; }

  // The bell: counted until the presenter takes the pending rings with takeBells().
  void ringBell() {
    ++bellsRung_;
    ++bellsPending_;
  }
  int bellsRung() const { return bellsRung_; }
  int takeBells() {
    int n = bellsPending_;
    bellsPending_ = 0;
    return n;
  }

  void attach(FrameSink* sink) { sink_ = sink; }
  FrameSink* sink() const { return sink_; }
  void present(FrameMoment moment) {
    if (sink_ != nullptr) sink_->present(*this, moment);
  }

  // Back to the state at process start (tests use it between cases).
  void reset() {
    cells_.fill(ScreenCell{});
    cursor_ = CursorState{};
    bellsRung_ = 0;
    bellsPending_ = 0;
  }

 private:
  Cells cells_{};
  CursorState cursor_{};
  int bellsRung_ = 0;
  int bellsPending_ = 0;
  FrameSink* sink_ = nullptr;
};

// The one display of the process.
Display& display();

}  // namespace splintra::screen
