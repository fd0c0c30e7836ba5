/*
 * Holds an exclusive flock on a folder and finds out, by polling /proc/locks, when a given process
 * is blocked on a flock. The lock goes with the open descriptor, so resetting fd_ gives it up.
 */
#include "testing/held_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>

#include <sstream>
#include <string>

#include "testing/commands.h"
#include "testing/file_helpers.h"

namespace splintra::test {

namespace {

// Whether /proc/locks shows pid blocked on a flock ("N: -> FLOCK ADVISORY WRITE pid ...").
bool blockedOnFlock(pid_t pid) {
  std::istringstream locks(readFileIfPresent("/proc/locks").value_or(""));
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream words(line);
    std::string number, arrow, kind, advisory, mode, holder;
    words >> number >> arrow >> kind >> advisory >> mode >> holder;
    if (arrow == "->" && kind == "FLOCK" && holder == std::to_string(pid)) return true;
  }
  return false;
}

bool ended(pid_t pid) {
  siginfo_t info{};
  // WNOWAIT leaves the child to be reaped later, and info starts zeroed because WNOHANG succeeds
  // with si_pid 0 while the child still runs.
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

}  // namespace

HeldFolderLock::HeldFolderLock(const std::string& folder)
    : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (fd_ && ::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) fd_.reset();
}

bool HeldFolderLock::waitForWaiter(pid_t pid) {
  bool waiting = false;
  // The result of waitUntil is dropped: it is true for an ended process as well, while waiting
  // tells the two apart.
  waitUntil([&] {
    waiting = blockedOnFlock(pid);
    return waiting || ended(pid);
  });
  return waiting;
}

}  // namespace splintra::test
