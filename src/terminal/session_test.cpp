#include "terminal/session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "process/exit_deferral.h"
#include "testing/pseudo_terminal.h"

namespace splintra::terminal {
namespace {

constexpr char kEnter[] = "\x1b[?1049h\x1b[?7l\x1b[?25l";
constexpr char kRestore[] = "\x1b[0 q\x1b[?25h\x1b[?7h\x1b[?1049l";

bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

bool isRaw(const termios& t) {
  return (t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) == 0 && (t.c_iflag & (IXON | ICRNL)) == 0 &&
         t.c_cc[VMIN] == 1;
}

// Recurses until the stack runs out.
volatile int gDepthLimit = 1 << 30;
int deepen(int depth) {
  volatile char frame[256];
  frame[0] = static_cast<char>(depth);
  if (depth >= gDepthLimit) return frame[0];
  return deepen(depth + 1) + frame[0];
}

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

struct ExitCase {
  const char* name;
  std::function<int()> body;
  bool signalled;
  int code;  // exit status, or the signal
};

TEST(Session, EveryWayOutRestoresTheTerminal) {
  auto raiseAndService = [](int signal) {
    return [signal] {
      if (!start()) return 90;
      ::raise(signal);
      pollfd p{signalWakeFd(), POLLIN, 0};
      if (::poll(&p, 1, 1000) != 1) return 91;  // the handler woke the pipe
      serviceSignals();
      return 92;  // not reached: serviceSignals ends the program
    };
  };
  auto raiseFatal = [](int signal) {
    return [signal] {
      if (!start()) return 90;
      ::raise(signal);
      return 93;
    };
  };
  const ExitCase cases[] = {
      {"stop", [] { return start() ? (stop(), stop(), 0) : 90; }, false, 0},
      {"exit", [] { return start() ? (std::exit(3), 0) : 90; }, false, 3},
      {"SIGTERM", raiseAndService(SIGTERM), false, 128 + SIGTERM},
      {"SIGHUP", raiseAndService(SIGHUP), false, 128 + SIGHUP},
      {"SIGINT", raiseAndService(SIGINT), false, 128 + SIGINT},
      {"SIGQUIT", raiseAndService(SIGQUIT), false, 128 + SIGQUIT},
      // Every other signal that ends a process by default ends it the same way.
      {"SIGUSR1", raiseAndService(SIGUSR1), false, 128 + SIGUSR1},
      {"SIGUSR2", raiseAndService(SIGUSR2), false, 128 + SIGUSR2},
      {"SIGALRM", raiseAndService(SIGALRM), false, 128 + SIGALRM},
      {"SIGVTALRM", raiseAndService(SIGVTALRM), false, 128 + SIGVTALRM},
      {"SIGPROF", raiseAndService(SIGPROF), false, 128 + SIGPROF},
      {"SIGXCPU", raiseAndService(SIGXCPU), false, 128 + SIGXCPU},
      {"SIGPOLL", raiseAndService(SIGPOLL), false, 128 + SIGPOLL},
      {"SIGPWR", raiseAndService(SIGPWR), false, 128 + SIGPWR},
      {"SIGRTMIN", raiseAndService(SIGRTMIN), false, 128 + SIGRTMIN},
      {"SIGRTMAX", raiseAndService(SIGRTMAX), false, 128 + SIGRTMAX},
      {"SIGSEGV", raiseFatal(SIGSEGV), true, SIGSEGV},
      {"SIGBUS", raiseFatal(SIGBUS), true, SIGBUS},
      {"SIGFPE", raiseFatal(SIGFPE), true, SIGFPE},
      {"SIGILL", raiseFatal(SIGILL), true, SIGILL},
      {"SIGTRAP", raiseFatal(SIGTRAP), true, SIGTRAP},
      {"SIGSYS", raiseFatal(SIGSYS), true, SIGSYS},
      {"abort", [] { return start() ? (std::abort(), 0) : 90; }, true, SIGABRT},
      {"stack overflow", [] { return start() ? deepen(0) : 90; }, true, SIGSEGV},
  };
  for (const ExitCase& c : cases) {
    test::PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    const termios before = pty.settings();
    const int status = pty.run(c.body);
    if (c.signalled) {
      ASSERT_TRUE(WIFSIGNALED(status)) << c.name << " status " << status;
      EXPECT_EQ(WTERMSIG(status), c.code) << c.name;
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << c.name << " status " << status;
      EXPECT_EQ(WEXITSTATUS(status), c.code) << c.name;
    }
    EXPECT_TRUE(sameSettings(pty.settings(), before)) << c.name;
    EXPECT_EQ(pty.output.rfind(kEnter, 0), 0u) << c.name;
    EXPECT_TRUE(endsWith(pty.output, kRestore)) << c.name;
  }
}

TEST(Session, RawModeKeepsTypeAhead) {
  test::PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  pty.type("abc");  // typed before the program starts
  const int status = pty.run([] {
    if (!start()) return 90;
    termios now{};
    ::tcgetattr(0, &now);
    if (!isRaw(now)) return 91;
    std::string got;
    pollfd p{0, POLLIN, 0};
    while (got.size() < 3 && ::poll(&p, 1, 2000) == 1) {
      char c;
      if (::read(0, &c, 1) != 1) break;
      got.push_back(c);
    }
    stop();
    return got == "abc" ? 0 : 92;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Session, WindowChangeAndContinueRepaintFromTheMainLoop) {
  test::PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  const int status = pty.run([] {
    static int repaints = 0;
    setRepaintHandler([](void*) { ++repaints; }, nullptr);
    if (!start()) return 90;
    ::raise(SIGWINCH);
    if (repaints != 0) return 91;  // never from the handler itself
    serviceSignals();
    if (repaints != 1) return 92;
    serviceSignals();
    if (repaints != 1) return 93;  // handled once

    // A shell that stopped the program put its own settings back; SIGCONT re-enters raw mode.
    termios cooked{};
    ::tcgetattr(0, &cooked);
    cooked.c_lflag |= ICANON | ECHO;
    ::tcsetattr(0, TCSANOW, &cooked);
    ::raise(SIGCONT);
    serviceSignals();
    termios now{};
    ::tcgetattr(0, &now);
    if (!isRaw(now)) return 94;
    if (repaints != 2) return 95;
    int rows = 0, columns = 0;
    if (!windowSize(rows, columns) || rows != 25 || columns != 80) return 96;
    stop();
    setRepaintHandler(nullptr, nullptr);
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The screen modes were sent again on continuing.
  EXPECT_NE(pty.output.find(kEnter, 1), std::string::npos);
}

// SIGTSTP from outside: the terminal is put back and the program stops; SIGCONT takes raw
// mode and the screen again and repaints. The program runs as a job of its own process group
// in the foreground, as a job-control shell starts it (a stop signal sent to an orphaned
// process group is discarded by the kernel, so the session leader cannot be the one stopped).
TEST(Session, StopRestoresTheTerminalAndContinueTakesItBack) {
  test::PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  const int status = pty.run([] {
    termios before{};
    ::tcgetattr(0, &before);
    std::fflush(nullptr);
    const pid_t job = ::fork();
    if (job == 0) {
      ::setpgid(0, 0);
      while (::tcgetpgrp(0) != ::getpgrp()) ::usleep(1000);
      static int repaints = 0;
      setRepaintHandler([](void*) { ++repaints; }, nullptr);
      if (!start()) ::_exit(90);
      ::raise(SIGTSTP);
      serviceSignals();  // stops in here until SIGCONT
      termios now{};
      ::tcgetattr(0, &now);
      const int code = !isRaw(now) ? 91 : repaints != 1 ? 92 : 0;
      stop();
      ::_exit(code);
    }
    ::setpgid(job, job);
    ::tcsetpgrp(0, job);
    int jobStatus = 0;
    if (::waitpid(job, &jobStatus, WUNTRACED) != job) return 80;
    if (!WIFSTOPPED(jobStatus) || WSTOPSIG(jobStatus) != SIGTSTP) return 81;
    termios stopped{};
    ::tcgetattr(0, &stopped);
    const bool restoredWhileStopped = sameSettings(stopped, before);
    ::kill(job, SIGCONT);
    if (::waitpid(job, &jobStatus, 0) != job) return 82;
    if (!WIFEXITED(jobStatus)) return 83;
    if (WEXITSTATUS(jobStatus) != 0) return WEXITSTATUS(jobStatus);
    return restoredWhileStopped ? 0 : 84;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Entered, restored for the stop, entered again, restored at the end.
  const std::size_t restoreForStop = pty.output.find(kRestore);
  ASSERT_NE(restoreForStop, std::string::npos) << pty.output;
  EXPECT_NE(pty.output.find(kEnter, restoreForStop), std::string::npos);
  EXPECT_TRUE(endsWith(pty.output, kRestore));
}

// A parent that made SIGTSTP ignored (a shell without job control) keeps the program from
// ever stopping: the session leaves the signal ignored.
TEST(Session, IgnoredStopSignalStaysIgnored) {
  test::PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  const int status = pty.run([] {
    ::signal(SIGTSTP, SIG_IGN);
    if (!start()) return 90;
    struct sigaction now {};
    ::sigaction(SIGTSTP, nullptr, &now);
    const bool ignored = now.sa_handler == SIG_IGN;
    ::raise(SIGTSTP);
    serviceSignals();
    stop();
    return ignored ? 0 : 91;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A parent's ignored signal passes unnoticed; SIGPIPE and SIGXFSZ are ignored by the session
// and stay so after it: a write to a pipe nobody reads then fails with EPIPE.
TEST(Session, IgnoredSignalsStayIgnoredAndWriteSignalsAreIgnored) {
  test::PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  const int status = pty.run([] {
    ::signal(SIGUSR1, SIG_IGN);
    if (!start()) return 90;
    for (int s : {SIGUSR1, SIGPIPE, SIGXFSZ}) ::raise(s);
    serviceSignals();
    if (signalPending()) return 91;
    stop();
    int fds[2];
    if (::pipe(fds) != 0) return 92;
    ::close(fds[0]);
    const ssize_t n = ::write(fds[1], "x", 1);
    if (n != -1 || errno != EPIPE) return 93;
    ::raise(SIGXFSZ);
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// While the exit hold is held a terminating signal is kept, its byte still in the pipe (a
// loop in poll() keeps waking for it); the first service once the hold is over ends the
// program with 128 + the signal.
TEST(Session, ExitHoldKeepsATerminatingSignalUntilReleased) {
  test::PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  const int status = pty.run([] {
    process::ExitDeferral hold = process::ExitDeferral::engaged();
    if (!start()) return 90;
    ::raise(SIGUSR2);
    for (int i = 0; i < 3; ++i) serviceSignals();
    if (!signalPending()) return 91;
    pollfd p{signalWakeFd(), POLLIN, 0};
    if (::poll(&p, 1, 0) != 1) return 92;
    hold.release();
    serviceSignals();
    return 93;  // not reached
  });
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGUSR2);
  EXPECT_TRUE(endsWith(pty.output, kRestore));
}

TEST(Session, RefusesToStartWithoutATerminal) {
  int errPipe[2];
  ASSERT_EQ(::pipe(errPipe), 0);
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(errPipe[1], 2);
    ::close(errPipe[0]);
    const bool started = start();
    ::_exit(started ? 1 : (signalWakeFd() == -1 && !active() ? 0 : 2));
  }
  ::close(errPipe[1]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::string message;
  char buffer[512];
  for (ssize_t n; (n = ::read(errPipe[0], buffer, sizeof buffer)) > 0;) {
    message.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(errPipe[0]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ASSERT_FALSE(message.empty());
  EXPECT_EQ(message.find('\n'), message.size() - 1) << message;  // one line
}

}  // namespace
}  // namespace splintra::terminal
