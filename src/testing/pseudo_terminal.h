#pragma once
// A pseudo-terminal for tests that run code or a program on a terminal of their own. A child
// process gets the slave side as its controlling terminal and as the standard streams asked
// for; the test keeps the slave side open as well (to read its settings) and collects what
// reaches the master side.
//
// Output that this process has buffered is flushed before the child is made: otherwise the
// child inherits the buffer and, ending through exit(), writes it out a second time onto the
// terminal, after whatever the code under test sent last.

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <string_view>

#include "files/unique_fd.h"

namespace splintra::test {

// Which standard streams of the child are the terminal.
struct TerminalStreams {
  bool in = true;
  bool out = true;
  bool err = true;
};

class PseudoTerminal {
 public:
  using Streams = TerminalStreams;

  explicit PseudoTerminal(int rows = 25, int columns = 80);
  // A child still running is killed and waited for.
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // False when the terminal could not be made; then nothing else works.
  bool ok() const { return master_.valid() && slave_.valid(); }
  const std::string& slaveName() const { return slaveName_; }
  // The terminal's settings as they are now.
  termios settings() const;
  // Bytes as if typed on the terminal's keyboard.
  void type(std::string_view bytes);

  // Starts body in a child: a session of its own whose controlling terminal this is, with
  // the chosen standard streams on it. The child ends with body's result unless body ends
  // it first. False when no child could be made.
  bool start(const std::function<int()>& body, Streams streams = {});
  // Collects the terminal's output until the child has ended and everything it wrote has
  // been read; gives the child's wait status (-1 when none was started).
  int finish();
  // start, then finish.
  int run(const std::function<int()>& body, Streams streams = {});

  // Everything read from the master side so far.
  std::string output;
  // Called each time more output has been read (for a test that times its arrival).
  std::function<void()> onOutput;

 private:
  // Waits up to timeoutMs for output, then takes whatever is there.
  void drain(int timeoutMs);

  files::UniqueFd master_;
  files::UniqueFd slave_;
  std::string slaveName_;
  pid_t child_ = -1;
};

}  // namespace splintra::test
