#include "files/text_input.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "files/dos_name.h"
#include "files/fatal_error.h"
#include "files/opened_name.h"
#include "files/page_aligned_buffer.h"
#include "files/page_size.h"

namespace splintra::files {

namespace {

// The largest file mapped filled (MAP_POPULATE) rather than faulted in as it is read: no
// more than the system reads ahead at once.
constexpr std::size_t kFilledMapping = 128 * 1024;
// The largest file read whole into memory of the reader's own rather than mapped: one read
// instead of a mapping, its unmapping and the fault handler around it, and the bytes cannot
// change under the job. From about 24 KiB on, the copy's fresh pages cost more than the
// mapping saves.
constexpr std::size_t kReadWhole = 16 * 1024;

// Reads the first count bytes of the regular file fd into into; false when it gives fewer
// (the file was cut meanwhile) or fails.
bool readWhole(int fd, std::uint8_t* into, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ::pread(fd, into + got, count - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

void TextInput::FreeBuffer::operator()(std::uint8_t* p) const {
  std::free(p);
}

// borrowed_ and cursor_ are plain values that a move would only copy, so they are exchanged: the
// source must not go on reading a descriptor or pointing at bytes it gave away. The pointers in
// cursor_ stay good because the buffer and the mapping change owner, not address.
TextInput::TextInput(TextInput&& other) noexcept
    : fd_(std::move(other.fd_)),
      borrowed_(std::exchange(other.borrowed_, -1)),
      name_(std::move(other.name_)),
      buffer_(std::move(other.buffer_)),
      mapping_(std::move(other.mapping_)),
      capacity_(other.capacity_),
      cursor_(std::exchange(other.cursor_, Cursor{})),
      windowStart_(other.windowStart_),
      size_(other.size_),
      reported_(other.reported_) {}

TextInput& TextInput::operator=(TextInput&& other) noexcept {
  if (this != &other) {
    fd_ = std::move(other.fd_);
    borrowed_ = std::exchange(other.borrowed_, -1);
    name_ = std::move(other.name_);
    buffer_ = std::move(other.buffer_);
    mapping_ = std::move(other.mapping_);
    capacity_ = other.capacity_;
    cursor_ = std::exchange(other.cursor_, Cursor{});
    windowStart_ = other.windowStart_;
    size_ = other.size_;
    reported_ = other.reported_;
  }
  return *this;
}

TextInput TextInput::open(std::string_view givenName, std::size_t bufferSize) {
  const std::string name = cleanDosName(givenName);
  const ResolvedName resolved = resolveOrRaise(name);
  const std::string shown = resolved.leafFound ? shownName(resolved, name) : name;
  TextInput input;
  input.name_ = shown;
  input.capacity_ = std::max<std::size_t>(bufferSize, 1);
  input.buffer_.reset(allocatePageAligned(input.capacity_));
  if (!input.buffer_) raiseFatal(process::Failure::OutOfMemory, shown);
  input.fd_.reset(::open(resolved.path().c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!input.fd_) raiseFileError(errno, shown);
  const struct stat st = settleRegularFile(input.fd_.get(), shown);
  input.size_ = static_cast<std::uint64_t>(st.st_size);
  return input;
}

TextInput TextInput::map(std::string_view name, std::size_t window) {
  // One byte of buffer is enough for open() here, since mapOpened either drops that buffer or
  // allocates one of the full window size.
  return mapOpened(open(name, 1), window);
}

TextInput TextInput::map(int descriptor, std::string_view name, std::size_t window) {
  TextInput input;
  input.name_.assign(name);
  input.borrowed_ = descriptor;
  struct stat st {};
  if (::fstat(descriptor, &st) != 0) raiseFileError(errno, input.name_);
  if (!S_ISREG(st.st_mode)) raiseFatal(process::Failure::PermissionDenied, input.name_);
  input.size_ = static_cast<std::uint64_t>(st.st_size);
  return mapOpened(std::move(input), window);
}

TextInput TextInput::mapOpened(TextInput input, std::size_t window) {
  input.capacity_ = std::max<std::size_t>(window, 1);
  const auto readInstead = [&] {
    input.buffer_.reset(allocatePageAligned(input.capacity_));
    if (!input.buffer_) raiseFatal(process::Failure::OutOfMemory, input.name_);
    // A borrowed descriptor opened without waiting reads as one that waits, as an opened
    // one does (settleRegularFile).
    if (input.borrowed_ >= 0) {
      const int flags = ::fcntl(input.borrowed_, F_GETFL);
      if (flags >= 0 && (flags & O_NONBLOCK) != 0) {
        ::fcntl(input.borrowed_, F_SETFL, flags & ~O_NONBLOCK);
      }
    }
    return std::move(input);
  };
  if (input.size_ == 0) input.capacity_ = std::min<std::size_t>(input.capacity_, systemPageSize());
  if (input.size_ == 0 || input.size_ > SIZE_MAX / 2) return readInstead();
  const auto length = static_cast<std::size_t>(input.size_);
  if (length <= kReadWhole) {
    // Anything odd (a cut, a read error) is left to the mapping, which tells them apart.
    std::unique_ptr<std::uint8_t, FreeBuffer> copy(static_cast<std::uint8_t*>(std::malloc(length)));
    if (!copy) raiseFatal(process::Failure::OutOfMemory, input.name_);
    if (readWhole(input.descriptor(), copy.get(), length)) {
      input.buffer_ = std::move(copy);
      input.cursor_.memory = input.buffer_.get();
      return input;
    }
  }
  const std::size_t rounded = roundToPages(length, systemPageSize());
  // A short file, which the job reads whole at once, is mapped filled: one call instead of
  // a fault. A longer one is read ahead of the scan instead, as it goes; for a short one
  // the system's read-ahead window holds it whole, so the hint would change nothing.
  const bool shortFile = length <= kFilledMapping;
  void* mapping = ::mmap(nullptr, length, PROT_READ, MAP_SHARED | (shortFile ? MAP_POPULATE : 0),
                         input.descriptor(), 0);
  if (mapping == MAP_FAILED) return readInstead();  // a file system that cannot map
  const int guard = guardMapping(mapping, rounded, input.descriptor());
  if (guard < 0) {
    ::munmap(mapping, length);
    return readInstead();
  }
  if (!shortFile) ::madvise(mapping, length, MADV_SEQUENTIAL);
  input.mapping_ = FileMapping(mapping, length, guard);
  input.cursor_.memory = input.mapping_.bytes();
  input.buffer_.reset();
  return input;
}

std::uint64_t TextInput::sizeNow() const {
  struct stat st {};
  if (descriptor() < 0 || ::fstat(descriptor(), &st) != 0) return size_;
  return static_cast<std::uint64_t>(st.st_size);
}

std::size_t TextInput::readAt(std::uint64_t offset, void* into, std::size_t count) const {
  std::size_t got = 0;
  while (descriptor() >= 0 && got < count) {
    const ssize_t n = ::pread(descriptor(), static_cast<char*>(into) + got, count - got,
                              static_cast<off_t>(offset + got));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      raiseFileError(errno, name_);
    }
    got += static_cast<std::size_t>(n);
  }
  return got;
}

void TextInput::rewind() {
  // A file read is read at the offsets of its windows (pread): nothing to seek.
  windowStart_ = 0;
  cursor_.position = 0;
  cursor_.filled = 0;
  reported_ = 0;
  // Without this, fetch() would go on answering false after a pass that reached the end.
  cursor_.eof = false;
}

void TextInput::unmap() noexcept {
  if (buffer_ && cursor_.memory == buffer_.get()) {
    // A file read whole: its copy goes as a mapping would.
    buffer_.reset();
    cursor_.memory = nullptr;
    cursor_.window = nullptr;
    return;
  }
  if (!mapping_) return;
  mapping_.reset();
  cursor_.memory = nullptr;
  cursor_.window = nullptr;
}

TextInput TextInput::fromMemory(std::string_view name, const void* bytes, std::size_t size,
                                std::size_t window) {
  TextInput input;
  input.name_.assign(name);
  input.cursor_.memory = static_cast<const std::uint8_t*>(bytes);
  input.size_ = size;
  input.capacity_ = std::max<std::size_t>(window, 1);
  return input;
}

// Expects the current window to be used up, as its whole length is added to windowStart_ whatever
// the position.
bool TextInput::fetch() {
  if (cursor_.eof) return false;
  windowStart_ += cursor_.filled;
  cursor_.position = 0;
  cursor_.filled = 0;
  if (cursor_.memory != nullptr) {
    // A mapped file ends where reading it ran into a fault.
    const std::uint64_t end = std::min<std::uint64_t>(size_, mapping_.faultOffset());
    // The inner min keeps the unsigned subtraction from wrapping when a cut lies before the
    // window: with end 5000 and windowStart_ 8192, left is 0.
    const std::uint64_t left = end - std::min(end, windowStart_);
    if (left > 0) {
      cursor_.window = cursor_.memory + windowStart_;
      cursor_.filled = static_cast<std::size_t>(std::min<std::uint64_t>(left, capacity_));
    }
  } else if (descriptor() >= 0) {
    // One read never asks for more than a listener may miss. It reads at the window's own
    // offset, so that a borrowed descriptor's offset is neither used nor moved.
    const std::size_t ask = std::min(capacity_, kReportInterval);
    for (;;) {
      const ssize_t count =
          ::pread(descriptor(), buffer_.get(), ask, static_cast<off_t>(windowStart_));
      if (count >= 0) {
        // A short count is fine, since the next window starts right after the bytes that were
        // read.
        cursor_.filled = static_cast<std::size_t>(count);
        break;
      }
      if (errno != EINTR) raiseFileError(errno, name_);
    }
    cursor_.window = buffer_.get();
  }
  if (cursor_.filled == 0) {
    // The end is remembered, so later calls do not read again even if the file grows.
    cursor_.eof = true;
    if (cursor_.listener != nullptr && windowStart_ > reported_) report(windowStart_);
    return false;
  }
  // Report now when the bytes up to the next fetch could take the input past the interval.
  if (cursor_.listener != nullptr &&
      windowStart_ + std::min(capacity_, kReportInterval) > reported_ + kReportInterval) {
    // With 64 KiB windows and nothing reported yet, the window at 983040 stays silent (983040 +
    // 65536 is exactly 1 MiB) and the one at 1048576 reports.
    report(windowStart_);
  }
  return true;
}

// Callers check that there is a listener first.
void TextInput::report(std::uint64_t consumed) {
  reported_ = consumed;
  cursor_.listener->inputAdvanced(consumed, size_);
}

void TextInput::skipTo(std::uint64_t offset) {
  // With the window emptied below, the next atEnd() fetches from exactly this offset; an offset
  // beyond the size becomes the end.
  windowStart_ = std::min(offset, size_);
  cursor_.position = 0;
  cursor_.filled = 0;
  constexpr std::uint64_t kLongestSkip = 64 * 1024;
  // Looks one longest skip ahead, as the next call may come only then: after a report at 0, an
  // offset of 983041 reports and 983040 does not.
  if (cursor_.listener != nullptr && windowStart_ + kLongestSkip > reported_ + kReportInterval) {
    report(windowStart_);
  }
}

void TextInput::reportConsumed() {
  if (cursor_.listener != nullptr && consumed() > reported_) report(consumed());
}

void TextInput::close() {
  fd_.reset();  // read only: nothing was left to go wrong at close
  borrowed_ = -1;
  unmap();
  // Needed besides emptying the window: an input over memory still has its pointer, and only this
  // flag stops fetch() from handing out more.
  cursor_.eof = true;
  cursor_.position = 0;
  cursor_.filled = 0;
}

}  // namespace splintra::files
