// The screen program's cost over the engine's: one job on 4,019 lines of 80 characters, timed
// from the Enter that ends the tag field to the wait for the closing question's key, against
// the same job through the engine alone with a progress listener that does nothing.
//
//   cmake --build build --target screen_bench && build/bench/screen/screen_bench [rounds]
//
// The screen runs as in the program: the terminal session started on a pseudo-terminal (so
// its signal handling is in place), the display attached to it, the frames paced and sent.
// Rounds of the two alternate; the input and the page files are in a scratch folder under
// TMPDIR (or /tmp). Prints the median and quartiles of each, their ratio, and the bytes the
// screen sent to the terminal during one job.

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "adapters/terminal_display.h"
#include "engine/final_page.h"
#include "engine/line_passes.h"
#include "engine/line_store.h"
#include "files/folder_names.h"
#include "keyboard/key_codes.h"
#include "keyboard/key_source.h"
#include "keyboard/key_wait.h"
#include "screen/display.h"
#include "ui/screen_flow.h"

namespace {

using namespace splintra;
using Clock = std::chrono::steady_clock;

constexpr int kLines = 4019;
constexpr int kWidth = 80;

// The form's keys; the time the tag's Enter is taken and the time the next key (the closing
// question's) is asked for.
class TimedKeys final : public keyboard::KeySource {
 public:
  TimedKeys() {
    for (const char* field : {"INPUT.TXT", "ABC", "Report"}) {
      for (const char* c = field; *c != '\0'; ++c) {
        keys_.push_back(keyboard::keys::character(static_cast<unsigned char>(*c)));
      }
      keys_.push_back(keyboard::keys::Enter);
    }
    keys_.push_back(keyboard::keys::character('n'));
  }
  keyboard::KeyCode nextKey() override {
    if (keys_.size() == 1) asked = Clock::now();
    if (keys_.empty()) {
      std::fputs("screen_bench: the flow asked for more keys than the job takes\n", stderr);
      std::exit(1);
    }
    const keyboard::KeyCode key = keys_.front();
    keys_.pop_front();
    if (keys_.size() == 1) entered = Clock::now();
    return key;
  }
  Clock::time_point entered{}, asked{};

 private:
  std::deque<keyboard::KeyCode> keys_;
};

// The master side of the pseudo-terminal, read empty by a thread of its own.
class Terminal {
 public:
  Terminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) fail("openpt");
    const int slave = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    if (slave < 0) fail("the terminal's slave side");
    ::dup2(slave, STDIN_FILENO);
    ::dup2(slave, STDOUT_FILENO);
    ::close(slave);
    reader_ = std::thread([this] {
      char buffer[65536];
      while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, 10) <= 0) continue;
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) bytes += static_cast<std::size_t>(n);
      }
    });
  }
  ~Terminal() {
    stop_ = true;
    reader_.join();
    ::close(master_);
  }
  static void fail(const char* what) {
    std::fprintf(stderr, "screen_bench: cannot set up %s\n", what);
    std::exit(1);
  }
  std::atomic<std::size_t> bytes{0};

 private:
  int master_ = -1;
  std::atomic<bool> stop_{false};
  std::thread reader_;
};

void removePages() {
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("ABC", 0) == 0) std::filesystem::remove(entry.path());
  }
}

double engineAlone() {
  removePages();
  const engine::SplitJob job{"INPUT.TXT", "ABC", "Report"};
  engine::LineStore store;
  engine::SilentProgress silent;
  const auto start = Clock::now();
  engine::Examination examination = engine::examineInput(job, store, silent);
  files::FolderNames names;  // the job's: what the pass lists serves the final page
  const engine::SplitOutcome split =
      engine::splitInput(job, std::move(examination), store, silent, &names);
  const engine::LineNumber lines = split.linesRead;
  engine::completeFinalPage(job, store, lines, silent, &names);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double screenJob() {
  removePages();
  screen::display().reset();
  keyboard::setInsertState(false);
  TimedKeys keys;
  keyboard::setKeySource(&keys);
  ui::ScreenFlow flow;
  flow.run();
  keyboard::setKeySource(nullptr);
  return std::chrono::duration<double, std::milli>(keys.asked - keys.entered).count();
}

struct Spread {
  double q1, median, q3;
};

Spread spread(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const auto at = [&](double q) {
    return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1))];
  };
  return {at(0.25), at(0.5), at(0.75)};
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/screen-bench-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) Terminal::fail("a scratch folder");
  const std::filesystem::path scratch = pattern;
  std::filesystem::current_path(scratch);
  {
    std::ofstream input("INPUT.TXT", std::ios::binary);
    for (int n = 1; n <= kLines; ++n) {
      std::string line = "Line " + std::to_string(n) + " ";
      line.resize(kWidth, static_cast<char>('a' + n % 26));
      input << line << "\r\n";
    }
  }

  const int report = ::dup(STDOUT_FILENO);
  std::vector<double> engine, screen;
  std::size_t bytesPerJob = 0;
  {
    Terminal terminal;
    if (!adapters::attachTerminal()) Terminal::fail("the terminal session");
    engineAlone();  // warm-up: the page cache and the allocator
    screenJob();
    for (int r = 0; r < rounds; ++r) {
      engine.push_back(engineAlone());
      const std::size_t before = terminal.bytes;
      screen.push_back(screenJob());
      std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the reader catches up
      bytesPerJob = terminal.bytes - before;
    }
    adapters::detachTerminal();
  }
  std::filesystem::current_path("/");
  std::filesystem::remove_all(scratch);

  const Spread e = spread(engine), s = spread(screen);
  FILE* out = ::fdopen(report, "w");
  std::fprintf(out, "screen_bench: %d x %d characters, %d rounds, median [q1, q3] in ms\n", kLines,
               kWidth, rounds);
  std::fprintf(out, "  engine alone          %7.2f  [%.2f, %.2f]\n", e.median, e.q1, e.q3);
  std::fprintf(out, "  screen job            %7.2f  [%.2f, %.2f]\n", s.median, s.q1, s.q3);
  std::fprintf(out, "  ratio (median)        %7.2f\n", s.median / e.median);
  std::fprintf(out,
               "  bytes to the terminal %7zu  (one whole flow; the terminal already shows the last "
               "one's screen)\n",
               bytesPerJob);
  std::fclose(out);
  return 0;
}
