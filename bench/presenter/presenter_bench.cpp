// Bytes the terminal presenter sends, and how long composing them takes.
//
//   cmake --build build --target presenter_bench && build/bench/presenter/presenter_bench
//
// Figures (counter "bytes"): the whole main screen from a cleared terminal; one changed cell
// (with the cursor hidden, and while a field is edited with the cursor moving on); the
// message dialog opened with its animation and closed again; the repaint after a resize.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "adapters/terminal_display.h"
#include "demo_screens.h"
#include "screen/display.h"
#include "screen/text_surface.h"
#include "terminal/presenter.h"

namespace {

using namespace splintra;

// A presenter behind the real display adapter, counting what it would write.
struct Counting {
  std::size_t bytes = 0;
  int writes = 0;
  terminal::Presenter presenter{[this](std::string_view b) {
    bytes += b.size();
    ++writes;
  }};
  adapters::TerminalDisplay sink{presenter, adapters::TerminalDisplay::Clock::now,
                                 [](std::chrono::milliseconds) {}};
  Counting() { screen::display().attach(&sink); }
  ~Counting() { screen::display().attach(nullptr); }
  void keyWait() { screen::display().present(screen::FrameMoment::KeyWait); }
  void reset() { bytes = 0, writes = 0; }
};

void report(benchmark::State& state, std::size_t bytes, int writes) {
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["writes"] = writes;
}

void MainScreenFromClearedTerminal(benchmark::State& state) {
  std::size_t bytes = 0;
  int writes = 0;
  for (auto _ : state) {
    screen::display().reset();
    Counting counting;
    screen_demo::drawMainScreen();
    counting.keyWait();
    bytes = counting.bytes, writes = counting.writes;
  }
  report(state, bytes, writes);
}

// Argument 0: one cell somewhere else each time, in other colours than the last one sent
// (a count on row 10, a file name on row 24), cursor hidden. Argument 1: typing into a field,
// the cursor shown and moving on with each character.
void OneChangedCell(benchmark::State& state) {
  const bool typing = state.range(0) != 0;
  screen::display().reset();
  Counting counting;
  screen_demo::drawMainScreen();
  if (typing) {
    screen::placeCursor(9, 51);
    screen::setCursorVisible(true);
  }
  counting.keyWait();
  int step = 0;
  std::size_t most = 0;
  for (auto _ : state) {
    counting.reset();
    const std::string character(1, static_cast<char>('a' + step % 26));
    if (typing) {
      const int column = 51 + step % 20;
      screen::printAt(character, 9, column, screen::BrightWhite, screen::Blue);
      screen::placeCursor(9, column + 1);
    } else if (step % 2 == 0) {
      screen::printAt(character, 10, 19 + step % 7, screen::BrightWhite, screen::Blue);
    } else {
      screen::printAt(character, 24, 16 + step % 11, screen::Yellow, screen::Red);
    }
    counting.keyWait();
    most = std::max(most, counting.bytes);
    ++step;
  }
  report(state, counting.bytes, counting.writes);
  state.counters["most_bytes"] = static_cast<double>(most);
}

void DialogOpenedAndClosed(benchmark::State& state) {
  screen::display().reset();
  Counting counting;
  screen_demo::drawMainScreen();
  counting.keyWait();
  for (auto _ : state) {
    counting.reset();
    screen_demo::openDialog();  // seven animation frames
    counting.keyWait();         // the texts
    screen_demo::closeDialog();
    counting.keyWait();
  }
  report(state, counting.bytes, counting.writes);
}

void RepaintAfterResize(benchmark::State& state) {
  screen::display().reset();
  Counting counting;
  screen_demo::drawAll();
  counting.keyWait();
  int size = 0;
  for (auto _ : state) {
    counting.reset();
    counting.presenter.setWindowSize(25 + size % 2 * 10, 80 + size % 2 * 40);
    counting.sink.repaint();
    ++size;
  }
  report(state, counting.bytes, counting.writes);
}

BENCHMARK(MainScreenFromClearedTerminal);
BENCHMARK(OneChangedCell)->Arg(0)->Arg(1)->ArgName("typing");
BENCHMARK(DialogOpenedAndClosed);
BENCHMARK(RepaintAfterResize);

}  // namespace

BENCHMARK_MAIN();
