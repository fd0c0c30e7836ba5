#include "files/unnamed_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include "files/text_file.h"

namespace splintra::files {

bool UnnamedFile::create(const std::string& folder) {
  fd_.reset();
  // Without O_EXCL, so that the file can be opened again through /proc/self/fd.
  fd_.reset(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (!fd_) fd_.reset(::memfd_create("splintra-input", MFD_CLOEXEC));
  return fd_.valid();
}

namespace {

// Writes all of piece to fd; gives 0 or the errno.
int writeAll(int fd, std::string_view piece) {
  while (!piece.empty()) {
    const ssize_t written = ::write(fd, piece.data(), piece.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    piece.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace

int UnnamedFile::copyFrom(int from, CopyFilter& filter,
                          const std::function<bool(std::string_view, std::size_t)>& onChunk,
                          bool& readFailed, const std::function<void()>& onPause) {
  readFailed = false;
  // Page-aligned, as every buffer the kernel copies into: an unaligned one is copied into
  // at a fraction of the speed.
  PageAlignedBuffer buffer(256 * 1024);
  for (;;) {
    if (onPause) {
      // Waits for the next bytes a pause at a time; a descriptor that cannot be polled is
      // read at once.
      pollfd ready{from, POLLIN, 0};
      const int polled = ::poll(&ready, 1, kPauseInterval);
      if (polled == 0) {
        onPause();
        continue;
      }
    }
    const ssize_t count = ::read(from, buffer.data(), buffer.capacity());
    if (count < 0) {
      if (errno == EINTR) continue;
      readFailed = true;
      return errno;
    }
    const std::string_view kept =
        count == 0 ? filter.finish()
                   : filter.pass(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
    if (const int error = writeAll(fd_.get(), kept); error != 0) return error;
    if (count == 0 || !onChunk(kept, static_cast<std::size_t>(count)) || filter.ended()) return 0;
  }
}

std::string UnnamedFile::path() const {
  return descriptorPath(fd_.get());
}

std::string descriptorPath(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace splintra::files
