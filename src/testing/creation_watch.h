#pragma once
// Tells when an entry of a given name is created in a directory (inotify), with no more delay
// than the kernel's: for acting while a program is in the middle of a file.

#include <chrono>
#include <string>

namespace splintra::test {

class CreationWatch {
 public:
  explicit CreationWatch(const std::string& directory);
  ~CreationWatch();
  CreationWatch(const CreationWatch&) = delete;
  CreationWatch& operator=(const CreationWatch&) = delete;

  bool ok() const { return fd_ >= 0; }

  // Waits until name is created; false after the time-out.
  bool waitFor(const std::string& name,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));

 private:
  int fd_ = -1;
};

}  // namespace splintra::test
