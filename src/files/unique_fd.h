#pragma once
// A file descriptor with one owner: closed when the owner goes, handed on by moving.

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace splintra::files {

class UniqueFd {
 public:
  UniqueFd() = default;
  // Takes fd (a negative value: nothing to own).
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  // An error of close() at this point has nobody to hear it; close() reports it.
  ~UniqueFd() { reset(); }

  int get() const noexcept { return fd_; }
  bool valid() const noexcept { return fd_ >= 0; }
  explicit operator bool() const noexcept { return valid(); }

  // Gives up the descriptor without closing it; the caller owns it now.
  [[nodiscard]] int release() noexcept { return std::exchange(fd_, -1); }
  // Closes the descriptor held, if any, and owns fd from now on.
  void reset(int fd = -1) noexcept {
    const int old = std::exchange(fd_, fd);
    if (old >= 0) (void)::close(old);  // quiet by intent: see the destructor
  }
  // Closes the descriptor; gives 0 or the errno of close() (0 when nothing was held). The
  // descriptor is gone either way: EINTR from close() still released it on Linux.
  [[nodiscard]] int close() noexcept {
    const int old = release();
    if (old < 0) return 0;
    if (::close(old) == 0 || errno == EINTR) return 0;
    return errno;
  }

 private:
  int fd_ = -1;
};

}  // namespace splintra::files
