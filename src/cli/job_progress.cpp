#include "cli/job_progress.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string_view>

#include "cli/progress_text.h"
#include "process/exit_deferral.h"
#include "terminal/terminating_signals.h"

namespace splintra::cli {

namespace {

constexpr auto kFirstDraw = std::chrono::milliseconds(200);
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr char kErase[] = "\r\033[K";

// Set while a progress line stands on standard error.
std::atomic<bool> lineShown{false};

// While a page file is open the signal waits for it to close, and is raised again then.
void onTerminatingSignal(int signalNumber) {
  if (process::ExitDeferral::deferIfHeld(signalNumber)) return;
  if (lineShown.load()) (void)!::write(STDERR_FILENO, kErase, sizeof kErase - 1);
  ::signal(signalNumber, SIG_DFL);
  ::raise(signalNumber);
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
  struct sigaction action {};
  action.sa_handler = onTerminatingSignal;
  sigemptyset(&action.sa_mask);
  for (int s : terminal::kOperatorSignals) ::sigaction(s, &action, nullptr);
}

OtherSignalsBlocked::OtherSignalsBlocked() noexcept {
  const sigset_t others = terminal::otherTerminatingSet();
  ::sigprocmask(SIG_BLOCK, &others, &before_);
}

OtherSignalsBlocked::~OtherSignalsBlocked() {
  // One of them that came meanwhile is acted on here, as it would have been had it come now.
  ::sigprocmask(SIG_SETMASK, &before_, nullptr);
}

JobProgress::JobProgress(bool show)
    // A line that is never drawn needs no clock.
    : show_(show),
      start_(show ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{}),
      lastDraw_(start_) {}

JobProgress::~JobProgress() {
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
  // The argument is the line about to be counted: 61 means that 60 are done.
  lines_ = nextLineNumber - 1;
  update();
}

void JobProgress::splitStarted(std::string_view) {
  startPass("Splitting");
}

void JobProgress::lineRead(std::int32_t lineNumber) {
  lines_ = lineNumber;
  update();
}

void JobProgress::pageFileStarted(std::string_view) {
  // Nothing is drawn here; the new count appears with the next update() that draws.
  ++pages_;
}

void JobProgress::deletingFile(std::string_view) {}

void JobProgress::inputAdvanced(std::uint64_t consumed, std::uint64_t size) {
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

void JobProgress::receivingPaused() {
  if (std::string_view(pass_) == "Reading") update();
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
  ProgressFigures figures;
  figures.pass = pass_;
  const bool reading = std::string_view(pass_) == "Reading";
  figures.lines = reading ? receivedLines_ : static_cast<std::uint64_t>(lines_);
  figures.pages = reading ? 0 : static_cast<std::uint64_t>(pages_);
  figures.totalPages = reading ? 0 : static_cast<std::uint64_t>(totalPages_);
  figures.consumed = consumed_;
  figures.size = size_;
  writeAll("\r" + progressText(figures, terminalWidth() - 1) + "\033[K");
}

}  // namespace splintra::cli
