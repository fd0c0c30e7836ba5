#pragma once
// A change made to a job's input by another process while the job may hold a read lease on
// it. A child process opens the input for writing first, which the kernel holds until the
// job gives its lease up (at once when the job holds none); the child then stops the job,
// makes the change and lets the job go on, so that the job meets the change at the point
// where it gave the lease up, or where it stood when the change began.

#include <sys/types.h>

#include <functional>
#include <string>

namespace splintra::test {

// Whether /proc/locks shows a lease of process holder being broken.
bool leaseBreaking(pid_t holder);

class HeldWriter {
 public:
  // Starts the child, which opens path for writing (unless path is empty: for a change that
  // opens nothing for writing), then stops holder, runs act and lets holder go on (SIGSTOP,
  // SIGCONT; holder may be this process). Returns once the child has
  // ended, or once a lease of holder's is being broken (the child then waits in its open).
  HeldWriter(pid_t holder, const std::string& path, const std::function<void()>& act);
  HeldWriter(const HeldWriter&) = delete;
  HeldWriter& operator=(const HeldWriter&) = delete;
  // Waits for the child (when finished() was not called).
  ~HeldWriter();

  // Whether the child was held by the lease when this returned from its start.
  bool held() const { return held_; }
  // Waits for the child's end; true when it opened path and act ran through without a new
  // test failure.
  bool finished();

 private:
  pid_t child_ = -1;
  int status_ = -1;
  bool held_ = false;
};

}  // namespace splintra::test
