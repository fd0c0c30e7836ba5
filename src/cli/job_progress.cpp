#include "cli/job_progress.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string_view>

#include "engine/grouped_number.h"
#include "engine/line_passes.h"
#include "terminal/terminating_signals.h"

namespace splintra::cli {

namespace {

using engine::kPageLines;

constexpr auto kFirstDraw = std::chrono::milliseconds(200);
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr char kErase[] = "\r\033[K";

// Set while a progress line stands on standard error.
std::atomic<bool> lineShown{false};

void onTerminatingSignal(int signalNumber) {
  if (lineShown.load()) (void)!::write(STDERR_FILENO, kErase, sizeof kErase - 1);
  ::signal(signalNumber, SIG_DFL);
  ::raise(signalNumber);
}

// The signals held while a page is written: every terminating one, as in the screen program.
sigset_t terminatingSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : terminal::kOperatorSignals) sigaddset(&set, s);
  terminal::forEachOtherTerminating([&set](int s) { sigaddset(&set, s); });
  return set;
}

void writeAll(const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n <= 0) return;  // a progress line that cannot be shown is not worth a failure
    done += static_cast<std::size_t>(n);
  }
}

int terminalWidth() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

}  // namespace

void installSignalHandling() {
  terminal::forEachTakenTerminating([](int s) {
    struct sigaction action {};
    action.sa_handler = onTerminatingSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(s, &action, nullptr);
  });
}

JobProgress::JobProgress(bool show)
    : show_(show), start_(std::chrono::steady_clock::now()), lastDraw_(start_) {}

JobProgress::~JobProgress() {
  pageFileClosed();
  erase();
}

void JobProgress::startPass(const char* pass) {
  pass_ = pass;
  lines_ = 0;
  consumed_ = 0;
  update();
}

void JobProgress::examineStarted(std::string_view) {
  startPass("Examining");
}

void JobProgress::lineCounted(std::int32_t nextLineNumber) {
  lines_ = nextLineNumber - 1;
  update();
}

void JobProgress::splitStarted(std::string_view) {
  startPass("Splitting");
}

void JobProgress::lineRead(std::int32_t lineNumber) {
  pageFileClosed();
  lines_ = lineNumber;
  update();
  // The line that completes a page: that page's file is created right after this report.
  if (lineNumber % kPageLines == 0) holdSignals();
}

void JobProgress::pageFileStarted(std::string_view fileName) {
  holdSignals();
  pages_.emplace_back(fileName);
}

void JobProgress::holdSignals() {
  if (held_) return;
  const sigset_t set = terminatingSet();
  ::sigprocmask(SIG_BLOCK, &set, nullptr);
  held_ = true;
}

void JobProgress::deletingFile(std::string_view) {}

void JobProgress::inputAdvanced(std::uint64_t consumed, std::uint64_t size) {
  pageFileClosed();
  consumed_ = consumed;
  size_ = size;
  update();
}

// The line's own progress through a pass: lineCounted or lineRead draws it right after.
void JobProgress::lineConsumed(std::uint64_t consumed, std::uint64_t size) {
  consumed_ = consumed;
  size_ = size;
}

void JobProgress::received(std::uint64_t bytes, std::uint64_t lines) {
  pass_ = "Reading";
  consumed_ = bytes;
  receivedLines_ = lines;
  size_ = 0;
  update();
}

void JobProgress::pageFileClosed() {
  if (!held_) return;
  held_ = false;
  const sigset_t set = terminatingSet();
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void JobProgress::erase() {
  if (!shown_) return;
  writeAll(kErase);
  shown_ = false;
  lineShown.store(false);
}

void JobProgress::update(bool force) {
  if (!show_) return;
  const auto now = std::chrono::steady_clock::now();
  if (!force && (now - start_ < kFirstDraw || (shown_ && now - lastDraw_ < kRedrawInterval))) {
    return;
  }
  lastDraw_ = now;
  shown_ = true;
  lineShown.store(true);
  writeAll("\r" + text(terminalWidth() - 1) + "\033[K");
}

namespace {

std::string counted(std::uint64_t count, const char* one, const char* more) {
  return engine::groupedNumber(count) + (count == 1 ? one : more);
}

// The counts take this many columns at most ("Splitting  4,019 lines  68 pages"): they are
// padded to it, so that the bar after them neither moves nor changes its width.
constexpr int kCountsWidth = 32;
constexpr int kLongestBar = 40;

}  // namespace

// "Reading  1,234,567 bytes  2,000 lines" while a stream arrives; in a pass
// "Splitting  1,234 lines  20 pages  [########................................]  30%".
std::string JobProgress::text(int width) const {
  std::string line = std::string(pass_) + "  ";
  if (std::string_view(pass_) == "Reading") {
    line +=
        counted(consumed_, " byte", " bytes") + "  " + counted(receivedLines_, " line", " lines");
  } else {
    line += counted(static_cast<std::uint64_t>(lines_), " line", " lines");
    if (!pages_.empty()) line += "  " + counted(pages_.size(), " page", " pages");
  }
  if (size_ > 0) {
    const std::uint64_t done = consumed_ > size_ ? size_ : consumed_;
    const std::string percent = std::to_string(done * 100 / size_) + "%";
    if (static_cast<int>(line.size()) < kCountsWidth) {
      line.resize(static_cast<std::size_t>(kCountsWidth), ' ');
    }
    // Two blanks, the bar in brackets, two blanks and "100%".
    const int room = width - kCountsWidth - 2 - 2 - 2 - 4;
    const int bar = room > kLongestBar ? kLongestBar : room;
    if (bar >= 10) {
      const int filled = static_cast<int>(done * static_cast<std::uint64_t>(bar) / size_);
      line += "  [" + std::string(static_cast<std::size_t>(filled), '#') +
              std::string(static_cast<std::size_t>(bar - filled), '.') + "]";
    }
    line += std::string(6 - percent.size(), ' ') + percent;
  }
  if (width > 0 && static_cast<int>(line.size()) > width)
    line.resize(static_cast<std::size_t>(width));
  return line;
}

}  // namespace splintra::cli
