#pragma once
// One program at a time in a folder: an advisory lock (flock) on the folder itself, so no
// file is added to it. The lock belongs to the open folder and dies with the process, so a
// program that was killed never leaves a lock behind.

#include <functional>
#include <string>
#include <string_view>

#include "files/unique_fd.h"

namespace splintra::files {

class FolderLock {
 public:
  enum class Result {
    Locked,
    // Another process holds the lock (only without waiting).
    Busy,
    // The folder could not be opened or locked; error() tells why.
    Failed,
  };

  FolderLock() = default;

  // Takes the lock on folder without waiting.
  Result tryLock(const std::string& folder);
  // Takes the lock on folder, waiting while another process holds it. onWait is called
  // once, before the wait begins, when the lock is not free at once.
  template <typename OnWait>
  Result lock(const std::string& folder, OnWait onWait) {
    const Result first = tryLock(folder);
    if (first != Result::Busy) return first;
    onWait();
    return waitForLock(folder);
  }

  bool held() const { return fd_.valid(); }
  // The locked folder, open for reading while the lock is held (-1 else): the job's listing
  // of its folder reads it, with no open of its own.
  int descriptor() const { return fd_.get(); }
  // The errno of the last failure.
  int error() const { return error_; }
  void release();

 private:
  Result waitForLock(const std::string& folder);
  UniqueFd open(const std::string& folder);
  UniqueFd fd_;
  int error_ = 0;
};

// The lock each form takes on the folder it works in (the current one) before it lists or
// writes anything. Gives an empty text when the program may go on: the lock is held, or the
// folder may not be read, so that its set cannot be listed either, which ends the job with
// its own message before anything is deleted or written. Otherwise gives the message the
// program ends with. With wait, another holder is waited for, and onWait is given the note
// that says so, once, before the wait begins; without, another holder ends the program.
std::string lockWorkFolder(FolderLock& lock, bool wait,
                           const std::function<void(std::string_view note)>& onWait);

}  // namespace splintra::files
