#include "files/text_output.h"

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
#include "files/folder_names.h"
#include "files/io_hints.h"
#include "files/opened_name.h"

namespace splintra::files {

namespace {

// The most pieces one writev takes.
#ifdef IOV_MAX
constexpr std::size_t kMaxGatherPieces = IOV_MAX;
#else
constexpr std::size_t kMaxGatherPieces = 1024;
#endif

// The bytes of lines written with their line ends.
std::uint64_t bytesOfLines(std::span<const std::string_view> texts) noexcept {
  std::uint64_t bytes = 0;
  for (const std::string_view text : texts) bytes += text.size() + 2;
  return bytes;
}

// Makes the entry a new file goes under: exclusively, never through a link, with the
// extra flags given.
UniqueFd createEntry(const ResolvedName& resolved, int flags = 0) {
  return UniqueFd(::open(resolved.requestedPath().c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | flags,
                         0666));
}

// Creates name, a bare name of the current folder, exclusively and without following links;
// a failure raises ("Permission denied" where an entry holds the name).
UniqueFd createBareEntry(const std::string& name) {
  UniqueFd fd(
      ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666));
  if (!fd) {
    if (errno == EEXIST || errno == ELOOP) raiseFatal(process::Failure::PermissionDenied, name);
    raiseFileError(errno, name);
  }
  return fd;
}

// Writes all `size` pieces to fd with writev (they are used up in doing so); gives 0 or the
// errno.
int writeAllGathered(int fd, iovec* pieces, std::size_t size) noexcept {
  std::size_t next = 0;
  while (next < size) {
    const int count = static_cast<int>(std::min(size - next, kMaxGatherPieces));
    const ssize_t written = ::writev(fd, pieces + next, count);
    if (written == 0) return ENOSPC;  // a regular file that takes nothing has no room left
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A short write: the rest goes again, from where the file stopped taking bytes.
    auto left = static_cast<std::size_t>(written);
    while (next < size && left >= pieces[next].iov_len) left -= pieces[next++].iov_len;
    if (left > 0) {
      pieces[next].iov_base = static_cast<char*>(pieces[next].iov_base) + left;
      pieces[next].iov_len -= left;
    }
  }
  return 0;
}

// The bytes `first`, then the pieces, as iovecs, the empty ones left out: a few on the stack.
class Gather {
 public:
  Gather(std::string_view first, std::span<const std::string_view> pieces) {
    if (pieces.size() + 1 > kFew) {
      many_.resize(pieces.size() + 1);
      at_ = many_.data();
    }
    add(first);
    for (const std::string_view piece : pieces) add(piece);
  }
  Gather(const Gather&) = delete;
  Gather& operator=(const Gather&) = delete;
  iovec* data() { return at_; }
  std::size_t size() const { return size_; }
  std::uint64_t bytes() const { return bytes_; }

 private:
  void add(std::string_view piece) {
    if (!piece.empty()) at_[size_++] = {const_cast<char*>(piece.data()), piece.size()};
    bytes_ += piece.size();
  }

  static constexpr std::size_t kFew = 8;
  iovec few_[kFew];
  std::vector<iovec> many_;
  iovec* at_ = few_;
  std::size_t size_ = 0;
  std::uint64_t bytes_ = 0;
};

// The entry a new file makes: the name as given, in the directories as they are on disk.
ResolvedName createdEntry(const ResolvedName& resolved) {
  ResolvedName created = resolved;
  created.leaf = created.requestedLeaf;
  return created;
}

}  // namespace

TextOutput TextOutput::create(std::string_view givenName, std::size_t bufferSize,
                              FolderNames* names) {
  const process::ExitDeferral creating =
      process::ExitDeferral::engaged();  // from before the entry exists
  const std::string given = cleanDosName(givenName);
  for (bool lookedAfresh = false;; lookedAfresh = true) {
    const ResolvedName resolved = resolveOrRaise(given, names);
    std::string name = shownName(createdEntry(resolved), given);

    if (resolved.leafFound) {
      const std::string existing = resolved.path();
      struct stat st {};
      if (::lstat(existing.c_str(), &st) == 0) {
        // The entry itself is judged and removed, never what a link points at. DOS never
        // replaces a read-only file; neither do we, also when the process may.
        if (S_ISDIR(st.st_mode)) raiseFatal(process::Failure::PermissionDenied, name);
        if (!S_ISLNK(st.st_mode) && isReadOnly(st))
          raiseFatal(process::Failure::PermissionDenied, name);
        if (::unlink(existing.c_str()) != 0 && errno != ENOENT) {
          raiseFileError(errno, name);
        }
      } else if (errno != ENOENT) {
        raiseFileError(errno, name);
      }
    }

    UniqueFd fd = createEntry(resolved);
    const int error = errno;
    if (!fd && error == EEXIST && !resolved.leafFound && !lookedAfresh) {
      // There though the kept names did not hold it: looked up afresh, the entry is
      // replaced like any other.
      forgetKeptNames(names);
      continue;
    }
    if (!fd) raiseFileError(error, name);
    noteEntryCreated(names, resolved);
    TextOutput out(std::move(fd), std::move(name), given, bufferSize);
    out.made(resolved, names);
    return out;
  }
}

std::optional<TextOutput> TextOutput::createNew(std::string_view givenName, std::size_t bufferSize,
                                                int& error, FolderNames* names) {
  const process::ExitDeferral creating =
      process::ExitDeferral::engaged();  // from before the entry exists
  const std::string given = cleanDosName(givenName);
  const ResolvedName resolved = resolveOrRaise(given, names);
  if (resolved.leafFound) {
    error = EEXIST;
    return std::nullopt;
  }
  UniqueFd fd = createEntry(resolved);
  if (!fd) {
    error = errno;
    // An entry the kept names did not hold: they are looked at afresh from now on.
    if (error == EEXIST) forgetKeptNames(names);
    return std::nullopt;
  }
  noteEntryCreated(names, resolved);
  const ResolvedName created = createdEntry(resolved);
  std::string name = shownName(created, given);
  try {
    std::optional<TextOutput> out(TextOutput(std::move(fd), std::move(name), given, bufferSize));
    out->made(resolved, names);
    error = 0;
    return out;
  } catch (const FatalError&) {
    (void)::unlink(created.path().c_str());
    noteEntryChange(names, created.directory, created.leaf, "");
    throw;
  }
}

TextOutput::UnlistedFile::UnlistedFile(const std::string& name, bool removeOnFailure)
    : name_(name),
      removeOnFailure_(removeOnFailure),
      hold_(process::ExitDeferral::engaged()),  // from before the entry exists
      fd_(createBareEntry(name)) {}

void TextOutput::UnlistedFile::write(std::span<const std::string_view> pieces) {
  Gather gather({}, pieces);
  preallocateLargeFile(fd_.get(), gather.bytes());
  if (const int error = writeAllGathered(fd_.get(), gather.data(), gather.size()); error != 0)
    raise(error);
  if (const int error = fd_.close(); error != 0) raise(error);
  hold_.release();
}

void TextOutput::UnlistedFile::fail() noexcept {
  fd_.reset();
  if (removeOnFailure_) (void)::unlink(name_.c_str());
  hold_.release();
}

void TextOutput::UnlistedFile::raise(int error) {
  fail();
  raiseFileError(error, name_);
}

TextOutput TextOutput::append(std::string_view givenName, std::size_t bufferSize,
                              FolderNames* names) {
  const process::ExitDeferral creating =
      process::ExitDeferral::engaged();  // from before the entry exists
  const std::string given = cleanDosName(givenName);
  const ResolvedName resolved = resolveOrRaise(given, names);
  std::string name = resolved.leafFound ? shownName(resolved, given) : given;

  UniqueFd fd;
  if (resolved.leafFound) {
    const std::string existing = resolved.path();
    struct stat st {};
    if (::lstat(existing.c_str(), &st) != 0) raiseFileError(errno, name);
    if (!S_ISREG(st.st_mode) || isReadOnly(st))
      raiseFatal(process::Failure::PermissionDenied, name);
    fd.reset(::open(existing.c_str(),
                    O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) {
      // A link put in place since the look above is still refused, not followed.
      if (errno == ELOOP) raiseFatal(process::Failure::PermissionDenied, name);
      raiseFileError(errno, name);
    }
    settleRegularFile(fd.get(), name);
  } else {
    fd = createEntry(resolved, O_APPEND);
    if (!fd) raiseFileError(errno, name);
    noteEntryCreated(names, resolved);
    TextOutput out(std::move(fd), std::move(name), given, bufferSize);
    out.made(resolved, names);
    return out;
  }
  return TextOutput(std::move(fd), std::move(name), given, bufferSize);
}

TextOutput::TextOutput(UniqueFd fd, std::string name, const std::string& given,
                       std::size_t bufferSize)
    : fd_(std::move(fd)), name_(std::move(name)), capacity_(std::max<std::size_t>(bufferSize, 1)) {
  try {
    buffer_ = takeSpareBuffer(capacity_);
  } catch (const std::bad_alloc&) {
    raiseFatal(process::Failure::OutOfMemory, given);
  }
  exitDeferral_.engage();
}

void TextOutput::made(const ResolvedName& resolved, FolderNames* names) {
  created_ = CreatedEntry{resolved.directory, resolved.requestedLeaf};
  names_ = names;
}

TextOutput::TextOutput(TextOutput&& other) noexcept
    : fd_(std::move(other.fd_)),
      name_(std::move(other.name_)),
      created_(std::exchange(other.created_, std::nullopt)),
      names_(other.names_),
      buffer_(std::move(other.buffer_)),
      capacity_(other.capacity_),
      exitDeferral_(std::move(other.exitDeferral_)) {}

TextOutput& TextOutput::operator=(TextOutput&& other) noexcept {
  if (this != &other) {
    closeQuietly();  // what this one had buffered goes to its own file first
    fd_ = std::move(other.fd_);
    name_ = std::move(other.name_);
    created_ = std::exchange(other.created_, std::nullopt);
    names_ = other.names_;
    buffer_ = std::move(other.buffer_);
    capacity_ = other.capacity_;
    exitDeferral_ = std::move(other.exitDeferral_);
  }
  return *this;
}

TextOutput::~TextOutput() {
  closeQuietly();
}

void TextOutput::closeQuietly() noexcept {
  if (!fd_) return;
  (void)writeOut();  // nobody is left to hear of a failure; close() is the checked way
  fd_.reset();
  keepSpareBuffer(buffer_);
  exitDeferral_.release();
}

void TextOutput::write(std::string_view bytes) {
  if (!fd_) raiseFatal(process::Failure::DeviceIoError, name_);
  while (!bytes.empty()) {
    const std::size_t count = std::min(capacity_ - buffer_.size(), bytes.size());
    buffer_.append(bytes.data(), count);
    bytes.remove_prefix(count);
    if (buffer_.size() >= capacity_) flush();
  }
}

void TextOutput::writeLines(std::span<const std::string_view> texts) {
  if (!fd_) raiseFatal(process::Failure::DeviceIoError, name_);
  // The bytes waiting to go out, in order: stretches of the buffer (by offset, so that
  // nothing points into it while it is appended to) and long texts where they lie.
  struct Piece {
    const char* text;  // nullptr: a stretch of the buffer
    std::size_t offset;
    std::size_t size;
  };
  std::vector<Piece> pieces;
  std::vector<iovec> gather;
  std::size_t outside = 0;       // bytes of the pending long texts
  std::size_t stretchStart = 0;  // bytes buffered before the call go first
  preallocateLargeFile(fd_.get(), buffer_.size() + bytesOfLines(texts));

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
    const int error = writeVector(gather.data(), gather.size());
    buffer_.clear();  // what did not reach the file is lost with the failure
    if (error != 0) raiseFileError(error, name_);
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

void TextOutput::writeGathered(std::span<const std::string_view> pieces) {
  if (!fd_) raiseFatal(process::Failure::DeviceIoError, name_);
  Gather gather({buffer_.data(), buffer_.size()}, pieces);  // what is buffered goes first
  preallocateLargeFile(fd_.get(), gather.bytes());
  const int error = writeVector(gather.data(), gather.size());
  buffer_.clear();  // what did not reach the file is lost with the failure
  if (error != 0) raiseFileError(error, name_);
}

int TextOutput::writeVector(iovec* pieces, std::size_t size) noexcept {
  return writeAllGathered(fd_.get(), pieces, size);
}

int TextOutput::writeOut() noexcept {
  std::size_t done = 0;
  int error = 0;
  while (done < buffer_.size()) {
    const ssize_t count = ::write(fd_.get(), buffer_.data() + done, buffer_.size() - done);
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
  if (const int error = writeOut(); error != 0) raiseFileError(error, name_);
}

void TextOutput::discard() noexcept {
  // The hold on the program's end goes only once the file is gone.
  fd_.reset();
  buffer_.clear();
  if (created_) {
    if (::unlink(joinPath(created_->directory, created_->leaf).c_str()) == 0) {
      noteEntryChange(names_, created_->directory, created_->leaf, "");
    } else {
      forgetKeptNames(names_);  // whatever holds the name now is looked at afresh
    }
    created_.reset();
  }
  keepSpareBuffer(buffer_);
  exitDeferral_.release();
}

void TextOutput::close() {
  if (!fd_) return;
  int error = writeOut();
  if (const int closeError = fd_.close(); error == 0) error = closeError;
  keepSpareBuffer(buffer_);
  exitDeferral_.release();
  if (error != 0) raiseFileError(error, name_);
}

}  // namespace splintra::files
