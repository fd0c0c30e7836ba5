#include "files/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <utility>

#include "files/dos_name.h"
#include "files/fatal_error.h"

namespace splintra::files {

namespace {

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
