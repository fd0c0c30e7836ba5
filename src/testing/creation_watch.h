#pragma once
// Tells when an entry of a given name is created in a directory (inotify), with no more delay
// than the kernel's: for acting while a program is in the middle of a file.

#include <chrono>
#include <string>

#include "files/unique_fd.h"

namespace splintra::test {

class CreationWatch {
 public:
  explicit CreationWatch(const std::string& directory);

  bool ok() const { return fd_.valid(); }

  // Waits until name is created; false after the time-out.
  bool waitFor(const std::string& name,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));

 private:
  files::UniqueFd fd_;
};

}  // namespace splintra::test
