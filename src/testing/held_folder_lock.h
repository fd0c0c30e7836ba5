#pragma once
// The lock every splintra takes on the folder it works in, held by a test, so that a job
// started there waits for it at a known point: after it has opened its input (and read a
// standard input in full), before it lists the folder or maps its input.

#include <sys/types.h>

#include <string>

#include "files/unique_fd.h"

namespace splintra::test {

class HeldFolderLock {
 public:
  // Takes the lock on folder; ok() tells whether it is held.
  explicit HeldFolderLock(const std::string& folder);

  bool ok() const { return fd_.valid(); }

  // Waits until the process pid waits for this lock, or has ended (it may have ended
  // before it came to the lock); true when it waits, false when it ended or did not come
  // to the lock in time.
  bool waitForWaiter(pid_t pid);

  void release() { fd_.reset(); }

 private:
  files::UniqueFd fd_;
};

}  // namespace splintra::test
