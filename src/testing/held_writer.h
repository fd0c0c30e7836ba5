#pragma once
// A change made to a job's input by another process while the job may hold a read lease on
// it: the change runs in a child process, whose open for writing (or truncation) the kernel
// holds until the job gives its lease up. For acting in the middle of a job whatever the job
// holds: the caller lets the job go on once the change is done or is held.

#include <sys/types.h>

#include <functional>

namespace splintra::test {

// Whether /proc/locks shows a lease of process holder being broken.
bool leaseBreaking(pid_t holder);

class HeldWriter {
 public:
  // Starts act in a child process and returns once act has ended, or once a lease of
  // holder's is being broken (act is then held until holder gives it up).
  HeldWriter(pid_t holder, const std::function<void()>& act);
  HeldWriter(const HeldWriter&) = delete;
  HeldWriter& operator=(const HeldWriter&) = delete;
  // Waits for the child (when finished() was not called).
  ~HeldWriter();

  // Whether act was held by the lease when this returned from its start.
  bool held() const { return held_; }
  // Waits for the child's end; true when act ran through without a test failure.
  bool finished();

 private:
  pid_t child_ = -1;
  int status_ = -1;
  bool held_ = false;
};

}  // namespace splintra::test
