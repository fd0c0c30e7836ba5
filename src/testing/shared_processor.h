#pragma once
// A program run beside the test on the one processor the test's thread is held to, at the
// lowest priority: it runs only while the test waits, so a test woken by what the program
// did (a page file created) stops it within a moment, however busy the machine is. Without
// this, a program on an idle processor runs on at full speed while a loaded machine keeps
// the test from being scheduled.

#include <sched.h>

#include <string>
#include <vector>

namespace splintra::test {

class SharedProcessor {
 public:
  // Holds the calling thread to the processor it runs on now.
  SharedProcessor();
  // Gives the thread back the processors it had.
  ~SharedProcessor();
  SharedProcessor(const SharedProcessor&) = delete;
  SharedProcessor& operator=(const SharedProcessor&) = delete;

  // The wrapper that runs a program there at the lowest priority: taskset, then nice.
  std::vector<std::string> lowPriorityWrapper() const;
  // The same as words that begin a shell command line, which also lower the shell's
  // scheduling group where the system groups each session (a terminal pane is one).
  std::string lowPriorityPrefix() const;

 private:
  cpu_set_t previous_{};
  bool held_ = false;
  int processor_ = 0;
};

}  // namespace splintra::test
