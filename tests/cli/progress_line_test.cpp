// The progress line on a terminal: the program's standard error is a pseudo-terminal here.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testing/commands.h"
#include "testing/creation_watch.h"
#include "testing/engine_fixtures.h"
#include "testing/file_helpers.h"
#include "testing/program_runs.h"
#include "testing/pseudo_terminal.h"
#include "testing/scratch_directory.h"
#include "testing/side_by_side.h"

namespace splintra::cli {
namespace {

using namespace splintra::test;

using Clock = std::chrono::steady_clock;

struct TerminalRun {
  int status = -1;
  std::string terminal;  // what reached the terminal
  // When the terminal's text first held each length of it: (time, size of terminal).
  std::vector<std::pair<Clock::time_point, std::size_t>> arrivals;
  std::string out;
  double seconds = 0;
};

// What has reached the terminal so far, for a feed that waits until something is shown.
class TerminalText {
 public:
  // Called as more output arrives: the terminal's whole text so far.
  void arrived(const std::string& text) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      text_ = text;
    }
    changed_.notify_all();
  }
  // Waits until the terminal's text holds `wanted`, at most `timeout`; true when it does.
  bool waitFor(const std::string& wanted, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout,
                             [&] { return text_.find(wanted) != std::string::npos; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string text_;
};

// Runs a job with standard error on a pseudo-terminal; feed(fd, terminalText) writes
// standard input.
template <typename Feed>
TerminalRun onTerminal(const std::string& folder, const std::vector<std::string>& arguments,
                       Feed feed) {
  TerminalRun result;
  PseudoTerminal pty;
  EXPECT_TRUE(pty.ok());
  const std::string fifo = folder + "/in.fifo";
  EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  const auto started = Clock::now();
  const bool running = pty.start(
      [&] {
        const int in = ::open(fifo.c_str(), O_RDONLY);
        const int out = ::open((folder + "/out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || ::chdir(folder.c_str()) != 0) return 126;
        ::dup2(in, 0);
        ::dup2(out, 1);
        std::vector<std::string> argv = {programPath()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<char*> raw;
        for (auto& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        ::execv(raw[0], raw.data());
        return 127;
      },
      {.in = false, .out = false, .err = true});
  EXPECT_TRUE(running);
  if (!running) return result;
  TerminalText shown;
  pty.onOutput = [&] {
    result.arrivals.emplace_back(Clock::now(), pty.output.size());
    shown.arrived(pty.output);
  };
  // Kept from every other program, so that the job's input ends when the feed closes it,
  // even while a run beside this one starts its program.
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  std::thread feeding([&] {
    feed(writer, shown);
    ::close(writer);
  });
  // Read the terminal until the program has ended and nothing more comes.
  const int status = pty.finish();
  result.seconds = std::chrono::duration<double>(Clock::now() - started).count();
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.terminal = pty.output;
  feeding.join();
  result.out = readFile(folder + "/out.txt");
  return result;
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(ProgressLineTest, AQuickJobShowsOnlyTheSummary) {
  ScratchDirectory folder;
  const TerminalRun r = onTerminal(folder.path(), {"-p", "q", "-"}, [](int fd, TerminalText&) {
    const std::string text = crlfLines(130);
    (void)!::write(fd, text.data(), text.size());
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.terminal, "standard input: 130 lines in 3 page files, Q001.ASC to Q003.ASC\r\n");
}

// A job that takes about a second: the line is drawn, at most ten times a second, and
// erased before the summary; -q shows nothing at all.
TEST(ProgressLineTest, ASlowJobShowsTheLineAndErasesIt) {
  const auto slowly = [](int fd, TerminalText&) {
    for (int i = 0; i < 10; ++i) {
      const std::string text = crlfLines(10);
      (void)!::write(fd, text.data(), text.size());
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  };
  // The job and the same job under -q, side by side.
  ScratchDirectory folder, quiet;
  TerminalRun r, q;
  runSideBySide({[&] {
                   r = onTerminal(folder.path(), {"-p", "s", "-"}, slowly);
                 },
                 [&] {
                   q = onTerminal(quiet.path(), {"-q", "-p", "s", "-"}, slowly);
                 }});
  EXPECT_EQ(q.status, 0);
  EXPECT_EQ(q.terminal, "");
  EXPECT_EQ(q.out, "S001.ASC\nS002.ASC\n");

  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "S001.ASC\nS002.ASC\n");
  const std::string summary = "standard input: 100 lines in 2 page files, S001.ASC to S002.ASC\r\n";
  ASSERT_GE(r.terminal.size(), summary.size());
  EXPECT_EQ(r.terminal.substr(r.terminal.size() - summary.size()), summary);
  const std::string line = r.terminal.substr(0, r.terminal.size() - summary.size());
  const std::size_t draws = count(line, "\033[K") - 1;  // the last one erases
  EXPECT_GE(draws, 1u) << line;
  // The bound leaves room for a loaded machine, where the run's own clock and the one
  // measured here part by a draw or two; a line drawn for every line read would be ~100.
  EXPECT_LE(draws, static_cast<std::size_t>(r.seconds * 10) + 3) << line;
  // While the stream arrives the line shows its bytes and lines so far, and they grow.
  std::set<std::string> shown;
  std::uint64_t lastLines = 0;
  const std::regex reading("\rReading  ([0-9,]+) bytes?  ([0-9,]+) lines?\033\\[K");
  for (std::sregex_iterator it(line.begin(), line.end(), reading), end; it != end; ++it) {
    std::string lines = (*it)[2];
    std::erase(lines, ',');
    EXPECT_GE(std::stoull(lines), lastLines) << line;
    lastLines = std::stoull(lines);
    if (lastLines > 0) shown.insert((*it)[0]);
  }
  EXPECT_GE(shown.size(), 2u) << line;
  EXPECT_LE(lastLines, 100u) << line;
  EXPECT_EQ(line.substr(line.size() - 4), "\r\033[K");
  EXPECT_EQ(line.find('\n'), std::string::npos) << line;
}

// A pipe that sends 100 lines and then nothing for up to two seconds: the line shows those
// bytes and lines during the pause, not only once more arrives. The pause ends when the line
// is shown, or when the two seconds are up.
TEST(ProgressLineTest, APausedPipeShowsWhatHasArrived) {
  const std::string first = crlfLines(100, "\n");
  const std::string shown =
      "\rReading  " + std::to_string(first.size()) + " bytes  100 lines\033[K";
  Clock::time_point firstByte;
  Clock::time_point resumed;
  ScratchDirectory folder;
  const TerminalRun r = onTerminal(folder.path(), {"-p", "p"}, [&](int fd, TerminalText& text) {
    firstByte = Clock::now();
    (void)!::write(fd, first.data(), first.size());
    text.waitFor(shown, std::chrono::seconds(2));
    resumed = Clock::now();
    const std::string rest = crlfLines(10, "\n");
    (void)!::write(fd, rest.data(), rest.size());
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "P001.ASC\nP002.ASC\n");
  const std::size_t at = r.terminal.find(shown);
  ASSERT_NE(at, std::string::npos) << r.terminal;
  const auto arrival = std::find_if(r.arrivals.begin(), r.arrivals.end(),
                                    [&](const auto& a) { return a.second >= at + shown.size(); });
  ASSERT_NE(arrival, r.arrivals.end());
  EXPECT_LT(arrival->first, resumed) << "drawn only once more arrived";
  const auto delay =
      std::chrono::duration_cast<std::chrono::milliseconds>(arrival->first - firstByte);
  RecordProperty("drawn_after_first_byte_ms", static_cast<int>(delay.count()));
  std::printf("progress line drawn %lld ms after the first byte\n",
              static_cast<long long>(delay.count()));
}

}  // namespace
}  // namespace splintra::cli
