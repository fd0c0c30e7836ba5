#include "files/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "files/unique_fd.h"

namespace splintra::files {

void WholeFile::reserve(std::size_t bytes) {
  if (bytes <= capacity_) return;
  // Grown by halves at least, so that a folder of ever so slightly longer files does not
  // reallocate for each.
  const std::size_t capacity = std::max(bytes, capacity_ + capacity_ / 2);
  std::unique_ptr<char[]> grown(new char[capacity]);
  if (size_ != 0) std::memcpy(grown.get(), buffer_.get(), size_);
  buffer_ = std::move(grown);
  capacity_ = capacity;
}

mode_t WholeFile::typeAt(const std::string& name) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) return 0;
  return st.st_mode & S_IFMT;
}

WholeFile::Outcome WholeFile::read(const std::string& name, std::size_t limit) {
  size_ = 0;
  mode_ = 0;
  error_ = 0;
  UniqueFd fd(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd) {
    error_ = errno;
    return Outcome::Failed;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    error_ = errno;
    return Outcome::Failed;
  }
  if (!S_ISREG(st.st_mode)) {
    mode_ = st.st_mode & S_IFMT;
    return Outcome::NotRegular;
  }
  // The size at open, and one byte more, so that a file that has grown since is read on.
  const std::size_t expected = std::min<std::size_t>(static_cast<std::size_t>(st.st_size), limit);
  reserve(expected + 1);
  for (;;) {
    if (size_ == capacity_) {
      if (size_ > limit) return Outcome::TooLarge;
      reserve(std::min(limit + 1, capacity_ * 2));
    }
    const ssize_t count = ::read(fd.get(), buffer_.get() + size_, capacity_ - size_);
    if (count < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      return Outcome::Failed;
    }
    if (count == 0) break;
    size_ += static_cast<std::size_t>(count);
    if (size_ > limit) {
      size_ = limit;
      return Outcome::TooLarge;
    }
  }
  return Outcome::Read;
}

}  // namespace splintra::files
