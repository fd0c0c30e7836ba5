/*
 * Makes a pseudo-terminal, runs a function in a child process that has it as controlling terminal,
 * and gathers what the child sends. The constructor sets up both sides, start forks, and finish
 * takes turns between checking on the child and reading the master side. The child's pid is the
 * shared state: it bars a second start while a child is unreaped and tells the destructor whether
 * one must be killed.
 */
#include "testing/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace splintra::test {

PseudoTerminal::PseudoTerminal(int rows, int columns) {
  files::UniqueFd master(::posix_openpt(O_RDWR | O_NOCTTY));
  // The local descriptor closes itself on these early returns and master_ stays unset, which is
  // how ok() comes to be false.
  if (!master || ::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0) return;
  const char* name = ::ptsname(master.get());
  if (name == nullptr) return;
  slaveName_ = name;
  ::fcntl(master.get(), F_SETFD, FD_CLOEXEC);
  ::fcntl(master.get(), F_SETFL, ::fcntl(master.get(), F_GETFL) | O_NONBLOCK);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ::ioctl(master.get(), TIOCSWINSZ, &size);
  // While this process holds the slave side open, reading the master after the child has gone
  // reports that nothing is there instead of a hangup error. O_NOCTTY keeps the terminal from
  // becoming this process's own.
  slave_.reset(::open(slaveName_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  master_ = std::move(master);
}

PseudoTerminal::~PseudoTerminal() {
  if (child_ > 0) {
    ::kill(child_, SIGKILL);
    while (::waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

termios PseudoTerminal::settings() const {
  termios t{};
  ::tcgetattr(slave_.get(), &t);
  return t;
}

void PseudoTerminal::type(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(master_.get(), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool PseudoTerminal::start(const std::function<int()>& body, Streams streams) {
  if (!ok() || child_ > 0) return false;
  std::fflush(nullptr);  // the child must not inherit output still to be written
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  // The child leaves through _exit, which does not flush stdio, so body must flush what it printed
  // there.
  if (pid == 0) {
    ::setsid();
    // Opened by a session leader without a controlling terminal: it becomes that terminal.
    const int fd = ::open(slaveName_.c_str(), O_RDWR);
    if (fd < 0) ::_exit(125);
    if (streams.in) ::dup2(fd, 0);
    if (streams.out) ::dup2(fd, 1);
    if (streams.err) ::dup2(fd, 2);
    // A descriptor of 0 to 2 is itself one of the standard streams and has to stay open.
    if (fd > 2) ::close(fd);
    ::close(master_.get());
    ::close(slave_.get());
    ::_exit(body());
  }
  child_ = pid;
  return true;
}

int PseudoTerminal::finish() {
  if (child_ <= 0) return -1;
  int status = 0;
  // Waiting without reading could hang: a child that fills the terminal's buffer blocks in its
  // write and never ends.
  for (;;) {
    const pid_t done = ::waitpid(child_, &status, WNOHANG);
    if (done == child_) break;
    if (done < 0 && errno != EINTR) {
      status = -1;
      break;
    }
    drain(20);
  }
  // Once reaped, the pid may be given to another process, so the destructor must not signal it.
  child_ = -1;
  // A read of the master side (unlike poll) first moves on what the slave side wrote last,
  // so reading until there is nothing takes all the child wrote.
  drain(0);
  return status;
}

int PseudoTerminal::run(const std::function<int()>& body, Streams streams) {
  return start(body, streams) ? finish() : -1;
}

void PseudoTerminal::drain(int timeoutMs) {
  if (timeoutMs > 0) {
    pollfd p{master_.get(), POLLIN, 0};
    ::poll(&p, 1, timeoutMs);
  }
  for (;;) {
    char buffer[4096];
    const ssize_t n = ::read(master_.get(), buffer, sizeof buffer);
    if (n > 0) {
      output.append(buffer, static_cast<std::size_t>(n));
      if (onOutput) onOutput();
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;  // nothing more now (EAGAIN)
    }
  }
}

}  // namespace splintra::test
