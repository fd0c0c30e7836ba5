#include "files/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <new>
#include <utility>

#include "files/dos_name.h"
#include "files/fatal_error.h"

namespace splintra::files {

namespace {

// The most pieces one writev takes.
#ifdef IOV_MAX
constexpr std::size_t kMaxGatherPieces = IOV_MAX;
#else
constexpr std::size_t kMaxGatherPieces = 1024;
#endif

// Why a name could not be resolved: a missing or non-directory directory part is
// "Path not found"; anything else is what the file system said.
Failure directoryFailure(int errorNumber) {
  if (errorNumber == ENOENT || errorNumber == ENOTDIR) return Failure::PathNotFound;
  return failureFromErrno(errorNumber);
}

// Cleans and resolves a name; raises for an empty name or a missing directory part.
ResolvedName resolveOrRaise(const std::string& name) {
  if (name.empty()) raiseFatal(Failure::FileNotFound, name);
  ResolvedName resolved = resolveDosName(name);
  if (resolved.directoryError != 0) raiseFatal(directoryFailure(resolved.directoryError), name);
  return resolved;
}

bool isReadOnly(const struct stat& st) {
  return (st.st_mode & S_IWUSR) == 0;
}

void closeDescriptor(int fd) {
  if (fd >= 0) ::close(fd);
}

// Makes a descriptor opened with O_NONBLOCK (so that opening a FIFO or device never
// waits) blocking again, and makes sure it is a regular file.
void settleRegularFile(int fd, const std::string& name) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    closeDescriptor(fd);
    raiseFatal(failureFromErrno(error), name);
  }
  if (!S_ISREG(st.st_mode)) {
    closeDescriptor(fd);
    raiseFatal(Failure::PermissionDenied, name);
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

}  // namespace

// ---------------------------------------------------------------------------- TextInput

TextInput TextInput::open(std::string_view givenName, std::size_t bufferSize) {
  std::string name = cleanDosName(givenName);
  const ResolvedName resolved = resolveOrRaise(name);
  const int fd = ::open(resolved.path().c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) raiseFatal(failureFromErrno(errno), name);
  settleRegularFile(fd, name);
  try {
    return TextInput(fd, std::move(name), bufferSize);
  } catch (const std::bad_alloc&) {
    closeDescriptor(fd);
    raiseFatal(Failure::OutOfMemory, cleanDosName(givenName));
  }
}

TextInput::TextInput(int fd, std::string name, std::size_t bufferSize)
    : name_(std::move(name)), buffer_(std::max<std::size_t>(bufferSize, 1)) {
  fd_ = fd;  // taken only once nothing can throw any more
}

TextInput::TextInput(TextInput&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      name_(std::move(other.name_)),
      buffer_(std::move(other.buffer_)),
      position_(std::exchange(other.position_, 0)),
      filled_(std::exchange(other.filled_, 0)),
      eof_(std::exchange(other.eof_, true)) {}

TextInput& TextInput::operator=(TextInput&& other) noexcept {
  if (this != &other) {
    closeDescriptor(fd_);
    fd_ = std::exchange(other.fd_, -1);
    name_ = std::move(other.name_);
    buffer_ = std::move(other.buffer_);
    position_ = std::exchange(other.position_, 0);
    filled_ = std::exchange(other.filled_, 0);
    eof_ = std::exchange(other.eof_, true);
  }
  return *this;
}

TextInput::~TextInput() {
  closeDescriptor(fd_);
}

bool TextInput::atEnd() {
  if (position_ < filled_) return false;
  if (eof_ || fd_ < 0) return true;
  position_ = 0;
  filled_ = 0;
  for (;;) {
    const ssize_t count = ::read(fd_, buffer_.data(), buffer_.size());
    if (count > 0) {
      filled_ = static_cast<std::size_t>(count);
      return false;
    }
    if (count == 0) {
      eof_ = true;
      return true;
    }
    if (errno != EINTR) raiseFatal(failureFromErrno(errno), name_);
  }
}

void TextInput::close() {
  closeDescriptor(fd_);
  fd_ = -1;
  eof_ = true;
  position_ = 0;
  filled_ = 0;
}

// --------------------------------------------------------------------------- TextOutput

TextOutput TextOutput::create(std::string_view givenName, std::size_t bufferSize) {
  std::string name = cleanDosName(givenName);
  const ResolvedName resolved = resolveOrRaise(name);

  if (resolved.leafFound) {
    const std::string existing = resolved.path();
    struct stat st {};
    if (::lstat(existing.c_str(), &st) == 0) {
      // The entry itself is judged and removed, never what a link points at. DOS never
      // replaces a read-only file; neither do we, also when the process may.
      if (S_ISDIR(st.st_mode)) raiseFatal(Failure::PermissionDenied, name);
      if (!S_ISLNK(st.st_mode) && isReadOnly(st)) raiseFatal(Failure::PermissionDenied, name);
      if (::unlink(existing.c_str()) != 0 && errno != ENOENT) {
        raiseFatal(failureFromErrno(errno), name);
      }
    } else if (errno != ENOENT) {
      raiseFatal(failureFromErrno(errno), name);
    }
  }

  const int fd = ::open(resolved.requestedPath().c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) raiseFatal(failureFromErrno(errno), name);
  noteEntryCreated(resolved);
  try {
    return TextOutput(fd, std::move(name), bufferSize);
  } catch (const std::bad_alloc&) {
    closeDescriptor(fd);
    raiseFatal(Failure::OutOfMemory, cleanDosName(givenName));
  }
}

TextOutput TextOutput::append(std::string_view givenName, std::size_t bufferSize) {
  std::string name = cleanDosName(givenName);
  const ResolvedName resolved = resolveOrRaise(name);

  int fd = -1;
  if (resolved.leafFound) {
    const std::string existing = resolved.path();
    struct stat st {};
    if (::lstat(existing.c_str(), &st) != 0) raiseFatal(failureFromErrno(errno), name);
    if (!S_ISREG(st.st_mode) || isReadOnly(st)) raiseFatal(Failure::PermissionDenied, name);
    fd = ::open(existing.c_str(),
                O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      // A link put in place since the look above is still refused, not followed.
      raiseFatal(errno == ELOOP ? Failure::PermissionDenied : failureFromErrno(errno), name);
    }
    settleRegularFile(fd, name);
  } else {
    fd = ::open(resolved.requestedPath().c_str(),
                O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) raiseFatal(failureFromErrno(errno), name);
    noteEntryCreated(resolved);
  }
  try {
    return TextOutput(fd, std::move(name), bufferSize);
  } catch (const std::bad_alloc&) {
    closeDescriptor(fd);
    raiseFatal(Failure::OutOfMemory, cleanDosName(givenName));
  }
}

TextOutput::TextOutput(int fd, std::string name, std::size_t bufferSize)
    : name_(std::move(name)), capacity_(std::max<std::size_t>(bufferSize, 1)) {
  buffer_.reserve(capacity_);
  fd_ = fd;  // taken only once nothing can throw any more
}

TextOutput::TextOutput(TextOutput&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      name_(std::move(other.name_)),
      buffer_(std::move(other.buffer_)),
      capacity_(other.capacity_) {
  other.buffer_.clear();
}

TextOutput& TextOutput::operator=(TextOutput&& other) noexcept {
  if (this != &other) {
    closeQuietly();
    fd_ = std::exchange(other.fd_, -1);
    name_ = std::move(other.name_);
    buffer_ = std::move(other.buffer_);
    other.buffer_.clear();
    capacity_ = other.capacity_;
  }
  return *this;
}

TextOutput::~TextOutput() {
  closeQuietly();
}

void TextOutput::closeQuietly() noexcept {
  if (fd_ < 0) return;
  writeOut();
  closeDescriptor(fd_);
  fd_ = -1;
}

void TextOutput::write(std::string_view bytes) {
  if (fd_ < 0) raiseFatal(Failure::DeviceIoError, name_);
  while (!bytes.empty()) {
    const std::size_t count = std::min(capacity_ - buffer_.size(), bytes.size());
    buffer_.append(bytes.data(), count);
    bytes.remove_prefix(count);
    if (buffer_.size() >= capacity_) flush();
  }
}

void TextOutput::writeLines(std::span<const std::string_view> texts) {
  if (fd_ < 0) raiseFatal(Failure::DeviceIoError, name_);
  // The bytes waiting to go out, in order: stretches of the buffer (by offset, so that
  // nothing points into it while it is appended to) and long texts where they lie.
  struct Piece {
    const char* text;  // nullptr: a stretch of the buffer
    std::size_t offset;
    std::size_t size;
  };
  std::vector<Piece> pieces;
  std::vector<iovec> gather;
  std::size_t outside = 0;  // bytes of the pending long texts
  std::size_t stretchStart = 0;  // bytes buffered before the call go first

  const auto endStretch = [&] {
    if (buffer_.size() > stretchStart) {
      pieces.push_back({nullptr, stretchStart, buffer_.size() - stretchStart});
    }
    stretchStart = buffer_.size();
  };
  const auto sendAll = [&] {
    endStretch();
    gather.clear();
    for (const Piece& piece : pieces) {
      const char* at = piece.text != nullptr ? piece.text : buffer_.data() + piece.offset;
      gather.push_back({const_cast<char*>(at), piece.size});
    }
    pieces.clear();
    outside = 0;
    stretchStart = 0;
    const int error = writeGathered(gather);
    buffer_.clear();  // what did not reach the file is lost with the failure
    if (error != 0) raiseFatal(failureFromErrno(error), name_);
  };
  const auto putBuffered = [&](std::string_view bytes) {
    while (!bytes.empty()) {
      if (buffer_.size() >= capacity_) sendAll();
      const std::size_t count = std::min(capacity_ - buffer_.size(), bytes.size());
      buffer_.append(bytes.data(), count);
      bytes.remove_prefix(count);
    }
  };

  for (const std::string_view text : texts) {
    if (text.size() >= kDirectWriteText) {
      endStretch();
      pieces.push_back({text.data(), 0, text.size()});
      outside += text.size();
    } else {
      putBuffered(text);
    }
    putBuffered("\r\n");
    // Long texts are gathered without a limit in bytes (they cost no memory of ours): a
    // page of long lines then goes out in one writev, and the file system's cost per write
    // call is paid once, not once per buffer.
    if (pieces.size() + 2 >= kMaxGatherPieces) sendAll();
  }
  // No long text may stay pending: the caller may release it on return. Short pieces
  // alone wait in the buffer as written bytes always do.
  if (outside > 0) sendAll();
}

int TextOutput::writeGathered(std::vector<iovec>& pieces) noexcept {
  std::size_t next = 0;
  while (next < pieces.size()) {
    const int count = static_cast<int>(std::min(pieces.size() - next, kMaxGatherPieces));
    const ssize_t written = ::writev(fd_, pieces.data() + next, count);
    if (written == 0) return ENOSPC;  // a regular file that takes nothing has no room left
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A short write: the rest goes again, from where the file stopped taking bytes.
    auto left = static_cast<std::size_t>(written);
    while (next < pieces.size() && left >= pieces[next].iov_len) left -= pieces[next++].iov_len;
    if (left > 0) {
      pieces[next].iov_base = static_cast<char*>(pieces[next].iov_base) + left;
      pieces[next].iov_len -= left;
    }
  }
  return 0;
}

int TextOutput::writeOut() noexcept {
  std::size_t done = 0;
  int error = 0;
  while (done < buffer_.size()) {
    const ssize_t count = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (count > 0) {
      done += static_cast<std::size_t>(count);  // a short write: the rest goes again
    } else if (count == 0) {
      error = ENOSPC;  // a regular file that takes nothing has no room left
      break;
    } else if (errno != EINTR) {
      error = errno;
      break;
    }
  }
  buffer_.clear();  // what did not reach the file is lost with the failure
  return error;
}

void TextOutput::flush() {
  if (const int error = writeOut(); error != 0) raiseFatal(failureFromErrno(error), name_);
}

void TextOutput::close() {
  if (fd_ < 0) return;
  int error = writeOut();
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  if (error != 0) raiseFatal(failureFromErrno(error), name_);
}

}  // namespace splintra::files
