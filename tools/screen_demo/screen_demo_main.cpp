// Shows the text screen on the terminal: the main screen, a box in each style and the message
// dialog growing over the form; a key ends it and the terminal is left as it was.
//
//   screen_demo          draw, wait for one key, exit
//   screen_demo --dump   print the cell grid it draws (characters, then attributes) and exit

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "adapters/terminal_display.h"
#include "demo_screens.h"
#include "screen/display.h"
#include "terminal/session.h"

namespace {

// One byte from standard input, servicing the session's signals meanwhile.
void waitForByte() {
  for (;;) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {splintra::terminal::signalWakeFd(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      splintra::terminal::serviceSignals();
      continue;
    }
    splintra::terminal::serviceSignals();
    if (fds[0].revents & POLLIN) {
      char byte;
      if (::read(STDIN_FILENO, &byte, 1) != 0) return;
    }
    if (fds[0].revents & (POLLHUP | POLLERR)) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace splintra;
  if (argc > 1 && std::strcmp(argv[1], "--dump") == 0) {
    screen_demo::drawAll();
    std::fputs(screen_demo::dumpGrid().c_str(), stdout);
    return 0;
  }
  if (argc > 1) {
    std::fprintf(stderr, "usage: %s [--dump]\n", argv[0]);
    return 2;
  }
  if (!adapters::attachTerminal()) return 1;
  screen_demo::drawAll();
  screen::display().present(screen::FrameMoment::KeyWait);
  waitForByte();
  screen::display().present(screen::FrameMoment::Exit);
  adapters::detachTerminal();
  return 0;
}
