#include "terminal/session.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "process/exit_deferral.h"
#include "process/standard_streams.h"
#include "terminal/terminating_signals.h"

namespace splintra::terminal {
namespace {

// Alternate screen, autowrap off (so the bottom-right cell never scrolls), cursor hidden.
constexpr char kEnterModes[] = "\x1b[?1049h\x1b[?7l\x1b[?25l";
// Colours reset, cursor shape reset, cursor shown, autowrap on, alternate screen left.
constexpr char kRestoreModes[] = "\x1b[0m\x1b[0 q\x1b[?25h\x1b[?7h\x1b[?1049l";

constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
constexpr int kNoticeSignals[] = {SIGWINCH, SIGCONT};
constexpr int kWriteSignals[] = {SIGPIPE, SIGXFSZ};
constexpr int kMaxSignal = NSIG;

// Shared with the handlers: only flags, the saved settings and the pipe's write end.
volatile std::sig_atomic_t gActive = 0;
volatile std::sig_atomic_t gPending[kMaxSignal] = {};
// Set by a handler (before its byte goes into the pipe) and cleared only just before the pipe
// is drained, so serviceSignals() costs one load when nothing has come.
volatile std::sig_atomic_t gAnyPending = 0;
// The terminating signals taken over by this session (the always-taken ones included).
bool gTaken[kMaxSignal] = {};
volatile std::sig_atomic_t gWakeWriteFd = -1;
struct termios gSaved {};

int gWakeReadFd = -1;
struct sigaction gPrevious[kMaxSignal] {};
bool gAtExitRegistered = false;
// SIGTSTP is taken over only when it had its default action: a parent that made it ignored
// (a shell without job control) wants the program never to stop.
bool gStopHandled = false;
// The fatal handlers run here, so that a stack overflow still restores the terminal.
alignas(16) char gAltStack[64 * 1024];
bool gAltStackSet = false;
RepaintHandler gRepaint = nullptr;
void* gRepaintContext = nullptr;
bool gInRepaint = false;

// Writes all of the bytes unless the descriptor fails; async-signal-safe.
void writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Everything the terminal needs to be as it was; only async-signal-safe calls.
void emergencyRestore() {
  writeAll(STDOUT_FILENO, kRestoreModes, sizeof kRestoreModes - 1);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &gSaved);
}

void onNotice(int signal) {
  const int savedErrno = errno;
  gPending[signal] = 1;
  gAnyPending = 1;
  const int fd = gWakeWriteFd;
  if (fd >= 0) {
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] ssize_t ignored = ::write(fd, &byte, 1);
  }
  errno = savedErrno;
}

void onFatal(int signal) {
  if (gActive) {
    gActive = 0;
    emergencyRestore();
  }
  // The handler was installed with SA_RESETHAND: the default action is back in place, and
  // the re-raised signal is delivered as soon as this handler returns.
  ::raise(signal);
}

struct termios rawSettings(const struct termios& from) {
  struct termios raw = from;
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

void install(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  ::sigaction(signal, &action, &gPrevious[signal]);
}

void uninstall(int signal) {
  ::sigaction(signal, &gPrevious[signal], nullptr);
}

bool makePipe() {
  int fds[2];
  if (::pipe(fds) != 0) return false;
  for (int fd : fds) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  gWakeReadFd = fds[0];
  gWakeWriteFd = fds[1];
  return true;
}

// Closed by hand, not by an owner object: the handlers read the write end from a
// sig_atomic_t, which must be cleared before the descriptor goes so no handler writes to a
// number reused by then.
void closePipe() {
  const int writeFd = gWakeWriteFd;
  gWakeWriteFd = -1;
  if (writeFd >= 0) ::close(writeFd);
  if (gWakeReadFd >= 0) ::close(gWakeReadFd);
  gWakeReadFd = -1;
}

void drainPipe() {
  if (gWakeReadFd < 0) return;
  char buffer[64];
  while (::read(gWakeReadFd, buffer, sizeof buffer) > 0) {
  }
}

void stopAtExit() {
  stop();
}

// SIGTSTP: the terminal as it was found, then stopped with the default action; on SIGCONT
// execution goes on here, and the caller re-enters raw mode and repaints.
void suspend() {
  emergencyRestore();
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  struct sigaction ours {};
  ::sigaction(SIGTSTP, &defaultAction, &ours);
  sigset_t stopOnly, previousMask;
  sigemptyset(&stopOnly);
  sigaddset(&stopOnly, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &stopOnly, &previousMask);
  // Stops here. In an orphaned process group the kernel discards the signal instead, and
  // the program simply goes on.
  ::raise(SIGTSTP);
  ::sigprocmask(SIG_SETMASK, &previousMask, nullptr);
  ::sigaction(SIGTSTP, &ours, nullptr);
}

void runRepaint() {
  if (gRepaint == nullptr || gInRepaint) return;
  gInRepaint = true;
  gRepaint(gRepaintContext);
  gInRepaint = false;
}

// Writes past the file-size limit and to a pipe nobody reads fail with EFBIG and EPIPE, which
// the program reports like any other write failure, instead of ending it on the spot. Left so
// after stop(): a failure is reported on standard error once the terminal is back.
void ignoreWriteSignals() {
  for (int s : kWriteSignals) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(s, &ignore, nullptr);
  }
}

int pendingTerminating() {
  for (int s = 1; s < kMaxSignal; ++s) {
    if (gTaken[s] && gPending[s]) return s;
  }
  return 0;
}

}  // namespace

bool start() {
  if (gActive) return true;
  ignoreWriteSignals();
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    process::printMessage("standard input and standard output must be a terminal");
    return false;
  }
  struct termios saved {};
  if (::tcgetattr(STDIN_FILENO, &saved) != 0) {
    process::printMessage("cannot read the terminal settings", errno);
    return false;
  }
  if (!makePipe()) {
    process::printMessage("cannot create a pipe", errno);
    return false;
  }
  gSaved = saved;
  for (int i = 0; i < kMaxSignal; ++i) gPending[i] = 0;
  gAnyPending = 0;
  struct sigaction notice {};
  notice.sa_handler = onNotice;
  sigemptyset(&notice.sa_mask);
  notice.sa_flags = SA_RESTART;
  takeOverTerminating(notice, [](int s, const struct sigaction& previous) {
    gPrevious[s] = previous;
    gTaken[s] = true;
  });
  for (int s : kNoticeSignals) install(s, onNotice, SA_RESTART);
  {
    struct sigaction inherited {};
    ::sigaction(SIGTSTP, nullptr, &inherited);
    gStopHandled = inherited.sa_handler == SIG_DFL;
    if (gStopHandled) install(SIGTSTP, onNotice, SA_RESTART);
  }
  if (!gAltStackSet) {
    stack_t stack{};
    stack.ss_sp = gAltStack;
    stack.ss_size = sizeof gAltStack;
    gAltStackSet = ::sigaltstack(&stack, nullptr) == 0;
  }
  // The flags are an int in sigaction; SA_RESETHAND is the sign bit.
  for (int s : kFatalSignals) install(s, onFatal, static_cast<int>(SA_RESETHAND | SA_ONSTACK));

  const struct termios raw = rawSettings(saved);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  gActive = 1;
  writeAll(STDOUT_FILENO, kEnterModes, sizeof kEnterModes - 1);
  if (!gAtExitRegistered) {
    std::atexit(stopAtExit);
    gAtExitRegistered = true;
  }
  return true;
}

void stop() {
  if (!gActive) return;
  emergencyRestore();
  gActive = 0;
  for (int s : kFatalSignals) uninstall(s);
  for (int s : kNoticeSignals) uninstall(s);
  if (gStopHandled) uninstall(SIGTSTP);
  gStopHandled = false;
  for (int s = 1; s < kMaxSignal; ++s) {
    if (gTaken[s]) uninstall(s);
    gTaken[s] = false;
  }
  closePipe();
}

bool active() {
  return gActive != 0;
}

int signalWakeFd() {
  return gWakeReadFd;
}

void serviceSignals() {
  if (!gAnyPending) return;
  // A terminating signal that comes while the program must not end is kept, byte in the pipe
  // and all, for the first call once the hold is over.
  if (pendingTerminating() != 0 && process::ExitDeferral::held()) return;
  gAnyPending = 0;
  drainPipe();
  if (const int s = pendingTerminating(); s != 0) {
    stop();
    ::_exit(128 + s);
  }
  bool repaint = false;
  if (gPending[SIGTSTP]) {
    gPending[SIGTSTP] = 0;
    if (gActive) {
      suspend();
      gPending[SIGCONT] = 1;  // back from the stop: raw mode again and a full repaint
    }
  }
  if (gPending[SIGCONT]) {
    gPending[SIGCONT] = 0;
    if (gActive) {
      const struct termios raw = rawSettings(gSaved);
      ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
      writeAll(STDOUT_FILENO, kEnterModes, sizeof kEnterModes - 1);
    }
    repaint = true;
  }
  if (gPending[SIGWINCH]) {
    gPending[SIGWINCH] = 0;
    repaint = true;
  }
  if (repaint) runRepaint();
}

bool signalPending() {
  return gAnyPending != 0;
}

void setRepaintHandler(RepaintHandler handler, void* context) {
  gRepaint = handler;
  gRepaintContext = context;
}

bool windowSize(int& rows, int& columns) {
  struct winsize size {};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return false;
  }
  rows = size.ws_row;
  columns = size.ws_col;
  return true;
}

}  // namespace splintra::terminal
