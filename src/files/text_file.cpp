#include "files/text_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "files/dos_name.h"
#include "files/fatal_error.h"
#include "files/io_hints.h"

namespace splintra::files {

namespace {

// The most pieces one writev takes.
#ifdef IOV_MAX
constexpr std::size_t kMaxGatherPieces = IOV_MAX;
#else
constexpr std::size_t kMaxGatherPieces = 1024;
#endif

// Cleans and resolves a name; raises for an empty name or a missing directory part.
ResolvedName resolveOrRaise(const std::string& name) {
  if (name.empty()) raiseFatal(Failure::FileNotFound, name);
  ResolvedName resolved = resolveDosName(name);
  if (resolved.directoryError != 0) raiseFatal(directoryFailure(resolved.directoryError), name);
  return resolved;
}

// The bytes of lines written with their line ends.
std::uint64_t bytesOfLines(std::span<const std::string_view> texts) noexcept {
  std::uint64_t bytes = 0;
  for (const std::string_view text : texts) bytes += text.size() + 2;
  return bytes;
}

bool isReadOnly(const struct stat& st) {
  return (st.st_mode & S_IWUSR) == 0;
}

constexpr std::size_t kPageSize = 4096;

// A buffer of at least size bytes that starts on a page boundary, or nullptr.
std::uint8_t* allocateAligned(std::size_t size) {
  const std::size_t rounded = (size + kPageSize - 1) / kPageSize * kPageSize;
  return static_cast<std::uint8_t*>(std::aligned_alloc(kPageSize, rounded));
}

// ------------------------------------------------------------- mappings guarded against cuts
//
// Touching a page of a mapped file beyond the file's end raises SIGBUS. While an input is
// mapped, a handler of ours stands for SIGBUS: a fault inside a guarded mapping puts
// zero-filled memory over the rest of that mapping (so the touch is repeated and reads NULs)
// and notes where the file was found cut. Any other SIGBUS is handed back to the handler
// that stood before, by putting it back and letting the fault happen again. The handler uses
// only mmap, sigaction and lock-free atomics.

struct GuardedMapping {
  std::atomic<std::uintptr_t> base{0};
  std::atomic<std::size_t> length{0};  // a multiple of the page size
  std::atomic<std::size_t> cutAt{SIZE_MAX};
};

constexpr int kGuardedMappings = 4;
GuardedMapping guarded[kGuardedMappings];
int guardsInUse = 0;
struct sigaction previousBusAction {};

void onBusError(int signal, siginfo_t* info, void* context) {
  (void)signal;
  (void)context;
  const int savedErrno = errno;
  const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (GuardedMapping& mapping : guarded) {
    const std::uintptr_t base = mapping.base.load();
    const std::size_t length = mapping.length.load();
    if (base == 0 || at < base || at - base >= length) continue;
    const std::uintptr_t page = at & ~static_cast<std::uintptr_t>(kPageSize - 1);
    void* zeros = ::mmap(reinterpret_cast<void*>(page), base + length - page, PROT_READ,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (zeros == MAP_FAILED) break;
    const std::size_t offset = page - base;
    if (offset < mapping.cutAt.load()) mapping.cutAt.store(offset);
    errno = savedErrno;
    return;
  }
  ::sigaction(SIGBUS, &previousBusAction, nullptr);
  errno = savedErrno;
}

// Guards a mapping; gives its entry, or -1 when none is free (the caller then reads).
int guardMapping(void* base, std::size_t length) {
  int entry = -1;
  for (int i = 0; i < kGuardedMappings; ++i) {
    if (guarded[i].base.load() == 0) {
      entry = i;
      break;
    }
  }
  if (entry < 0) return -1;
  if (guardsInUse == 0) {
    struct sigaction action {};
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    if (::sigaction(SIGBUS, &action, &previousBusAction) != 0) return -1;
  }
  ++guardsInUse;
  guarded[entry].cutAt.store(SIZE_MAX);
  guarded[entry].length.store(length);
  guarded[entry].base.store(reinterpret_cast<std::uintptr_t>(base));
  return entry;
}

void releaseGuard(int entry) {
  guarded[entry].base.store(0);
  guarded[entry].length.store(0);
  if (--guardsInUse == 0) ::sigaction(SIGBUS, &previousBusAction, nullptr);
}

std::uint64_t cutOffset(int entry) {
  return entry < 0 ? UINT64_MAX : guarded[entry].cutAt.load();
}

// The name of an entry that was found, as it is on disk: the directories and the leaf as
// the lookup found them. A name given in another form than the lookup composes (doubled
// separators, say) is shown as given.
std::string shownName(const ResolvedName& resolved, const std::string& given) {
  std::string onDisk = resolved.path();
  if (onDisk.starts_with("./")) onDisk.erase(0, 2);
  std::string typed = given;
  if (typed.size() >= 2 && typed[1] == ':' &&
      ((typed[0] >= 'a' && typed[0] <= 'z') || (typed[0] >= 'A' && typed[0] <= 'Z'))) {
    typed.erase(0, 2);
  }
  std::replace(typed.begin(), typed.end(), '\\', '/');
  return equalsIgnoringAsciiCase(onDisk, typed) ? onDisk : given;
}

// Makes a descriptor opened with O_NONBLOCK (so that opening a FIFO or device never
// waits) blocking again, and makes sure it is a regular file; gives its size.
struct stat settleRegularFile(int fd, const std::string& name) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) raiseFileError(errno, name);
  if (!S_ISREG(st.st_mode)) raiseFatal(Failure::PermissionDenied, name);
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return st;
}

// One file as it stood when it was opened: the same entry, unchanged, gives the same.
FileIdentity identityOf(const struct stat& st) {
  return {
      static_cast<std::uint64_t>(st.st_dev),         static_cast<std::uint64_t>(st.st_ino),
      static_cast<std::uint64_t>(st.st_size),        static_cast<std::int64_t>(st.st_mtim.tv_sec),
      static_cast<std::int64_t>(st.st_mtim.tv_nsec), static_cast<std::int64_t>(st.st_ctim.tv_sec),
      static_cast<std::int64_t>(st.st_ctim.tv_nsec)};
}

// A mapping kept from one pass for the next (see TextInput::closeKeepingMapping).
struct KeptMapping {
  FileMapping mapping;
  std::uint64_t serial = 0;
  FileIdentity identity{};
};

KeptMapping kept;
std::uint64_t mappingsMade = 0;

void releaseKept() noexcept {
  kept = KeptMapping{};
}

}  // namespace

// -------------------------------------------------------------------------- FileMapping

FileMapping::FileMapping(FileMapping&& other) noexcept
    : base_(std::exchange(other.base_, nullptr)),
      length_(std::exchange(other.length_, 0)),
      guard_(std::exchange(other.guard_, -1)) {}

FileMapping& FileMapping::operator=(FileMapping&& other) noexcept {
  if (this != &other) {
    reset();
    base_ = std::exchange(other.base_, nullptr);
    length_ = std::exchange(other.length_, 0);
    guard_ = std::exchange(other.guard_, -1);
  }
  return *this;
}

void FileMapping::reset() noexcept {
  if (base_ == nullptr) return;
  ::munmap(base_, length_);
  releaseGuard(guard_);
  base_ = nullptr;
  length_ = 0;
  guard_ = -1;
}

std::uint64_t FileMapping::cutOffset() const noexcept {
  return files::cutOffset(guard_);
}

// ---------------------------------------------------------------------------- TextInput

void TextInput::FreeBuffer::operator()(std::uint8_t* p) const {
  std::free(p);
}

TextInput TextInput::open(std::string_view givenName, std::size_t bufferSize) {
  const std::string name = cleanDosName(givenName);
  const ResolvedName resolved = resolveOrRaise(name);
  const std::string shown = resolved.leafFound ? shownName(resolved, name) : name;
  TextInput input;
  input.name_ = shown;
  input.capacity_ = std::max<std::size_t>(bufferSize, 1);
  input.buffer_.reset(allocateAligned(input.capacity_));
  if (!input.buffer_) raiseFatal(Failure::OutOfMemory, shown);
  input.fd_.reset(::open(resolved.path().c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!input.fd_) raiseFileError(errno, shown);
  const struct stat st = settleRegularFile(input.fd_.get(), shown);
  input.size_ = static_cast<std::uint64_t>(st.st_size);
  input.identity_ = identityOf(st);
  return input;
}

TextInput TextInput::map(std::string_view name, std::size_t window) {
  TextInput input = open(name, 1);
  input.capacity_ = std::max<std::size_t>(window, 1);
  const auto readInstead = [&] {
    input.buffer_.reset(allocateAligned(input.capacity_));
    if (!input.buffer_) raiseFatal(Failure::OutOfMemory, input.name_);
    return std::move(input);
  };
  if (kept.mapping && kept.identity == input.identity_) {
    // The file the last pass kept mapped, unchanged since: its mapping (and the pages it
    // has already brought in) serves this pass as well.
    input.mapping_ = std::move(kept.mapping);
    input.serial_ = kept.serial;
    input.memory_ = input.mapping_.bytes();
    input.buffer_.reset();
    releaseKept();
    return input;
  }
  releaseKept();
  if (input.size_ == 0) input.capacity_ = std::min<std::size_t>(input.capacity_, kPageSize);
  if (input.size_ == 0 || input.size_ > SIZE_MAX / 2) return readInstead();
  const auto length = static_cast<std::size_t>(input.size_);
  const std::size_t rounded = (length + kPageSize - 1) / kPageSize * kPageSize;
  void* mapping = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, input.fd_.get(), 0);
  if (mapping == MAP_FAILED) return readInstead();  // a file system that cannot map
  const int guard = guardMapping(mapping, rounded);
  if (guard < 0) {
    ::munmap(mapping, length);
    return readInstead();
  }
  ::madvise(mapping, length, MADV_SEQUENTIAL);
  input.serial_ = ++mappingsMade;
  input.mapping_ = FileMapping(mapping, length, guard);
  input.memory_ = input.mapping_.bytes();
  input.buffer_.reset();
  return input;
}

std::uint64_t TextInput::intactSize() const {
  std::uint64_t intact = std::min<std::uint64_t>(size_, mapping_.cutOffset());
  if (mapping_ && fd_) {
    struct stat st {};
    if (::fstat(fd_.get(), &st) == 0)
      intact = std::min(intact, static_cast<std::uint64_t>(st.st_size));
  }
  return intact;
}

bool TextInput::intactThrough(std::uint64_t offset) const {
  if (!mapping_ || !fd_) return true;
  if (std::min<std::uint64_t>(size_, mapping_.cutOffset()) < offset) return false;
  struct stat st {};
  if (::fstat(fd_.get(), &st) != 0) return true;
  const auto now = static_cast<std::uint64_t>(st.st_size);
  return now >= offset && (now < size_ || identityOf(st) == identity_);
}

bool TextInput::rewrittenSinceOpen() const {
  if (!mapping_ || !fd_) return false;
  struct stat st {};
  if (::fstat(fd_.get(), &st) != 0) return false;
  return static_cast<std::uint64_t>(st.st_size) >= size_ && !(identityOf(st) == identity_);
}

bool TextInput::cutFound() const {
  return mapping_.cutOffset() != UINT64_MAX;
}

void TextInput::unmap() noexcept {
  if (!mapping_) return;
  mapping_.reset();
  memory_ = nullptr;
  window_ = nullptr;
}

TextInput TextInput::fromMemory(std::string_view name, const void* bytes, std::size_t size,
                                std::size_t window) {
  TextInput input;
  input.name_.assign(name);
  input.memory_ = static_cast<const std::uint8_t*>(bytes);
  input.size_ = size;
  input.capacity_ = std::max<std::size_t>(window, 1);
  return input;
}

bool TextInput::fetch() {
  if (eof_) return false;
  windowStart_ += filled_;
  position_ = 0;
  filled_ = 0;
  if (memory_ != nullptr) {
    // A mapped file found cut short ends where the cut was found.
    const std::uint64_t end = std::min<std::uint64_t>(size_, mapping_.cutOffset());
    const std::uint64_t left = end - std::min(end, windowStart_);
    if (left > 0) {
      window_ = memory_ + windowStart_;
      filled_ = static_cast<std::size_t>(std::min<std::uint64_t>(left, capacity_));
    }
  } else if (fd_) {
    // One read never asks for more than a listener may miss.
    const std::size_t ask = std::min(capacity_, kReportInterval);
    for (;;) {
      const ssize_t count = ::read(fd_.get(), buffer_.get(), ask);
      if (count >= 0) {
        filled_ = static_cast<std::size_t>(count);
        break;
      }
      if (errno != EINTR) raiseFileError(errno, name_);
    }
    window_ = buffer_.get();
  }
  if (filled_ == 0) {
    eof_ = true;
    if (listener_ != nullptr && windowStart_ > reported_) report(windowStart_);
    return false;
  }
  // Report now when the bytes up to the next fetch could take the input past the interval.
  if (listener_ != nullptr &&
      windowStart_ + std::min(capacity_, kReportInterval) > reported_ + kReportInterval) {
    report(windowStart_);
  }
  return true;
}

void TextInput::report(std::uint64_t consumed) {
  reported_ = consumed;
  static_cast<ReadListener*>(listener_)->inputAdvanced(consumed, size_);
}

void TextInput::skipTo(std::uint64_t offset) {
  windowStart_ = std::min(offset, size_);
  position_ = 0;
  filled_ = 0;
  constexpr std::uint64_t kLongestSkip = 64 * 1024;
  if (listener_ != nullptr && windowStart_ + kLongestSkip > reported_ + kReportInterval) {
    report(windowStart_);
  }
}

void TextInput::reportConsumed() {
  if (listener_ != nullptr && consumed() > reported_) report(consumed());
}

void TextInput::closeKeepingMapping() {
  if (mapping_ && mapping_.cutOffset() == UINT64_MAX) {
    releaseKept();
    kept.mapping = std::move(mapping_);
    kept.serial = serial_;
    kept.identity = identity_;
    memory_ = nullptr;
    window_ = nullptr;
  }
  close();
}

void TextInput::close() {
  fd_.reset();  // read only: nothing was left to go wrong at close
  unmap();
  eof_ = true;
  position_ = 0;
  filled_ = 0;
}

// --------------------------------------------------------------------------- TextOutput

PageAlignedBuffer::PageAlignedBuffer(std::size_t capacity)
    : data_(reinterpret_cast<char*>(allocateAligned(std::max<std::size_t>(capacity, 1)))),
      capacity_(std::max<std::size_t>(capacity, 1)) {
  if (data_ == nullptr) throw std::bad_alloc();
}

PageAlignedBuffer::PageAlignedBuffer(PageAlignedBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

PageAlignedBuffer& PageAlignedBuffer::operator=(PageAlignedBuffer&& other) noexcept {
  if (this != &other) {
    std::free(data_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

namespace {

// The buffer of the page file closed last, for the next one: a job writes its page files
// one after the other, and each would otherwise take (and the allocator map and unmap) a
// buffer of its own.
PageAlignedBuffer spareBuffer;

PageAlignedBuffer takeBuffer(std::size_t capacity) {
  if (spareBuffer.capacity() >= capacity) {
    PageAlignedBuffer buffer = std::move(spareBuffer);
    buffer.clear();
    return buffer;
  }
  return PageAlignedBuffer(capacity);
}

void giveBack(PageAlignedBuffer& buffer) noexcept {
  if (buffer.capacity() > spareBuffer.capacity()) spareBuffer = std::move(buffer);
}

}  // namespace

PageAlignedBuffer::~PageAlignedBuffer() {
  std::free(data_);
}

void PageAlignedBuffer::append(const char* bytes, std::size_t count) {
  if (count == 0) return;
  std::memcpy(data_ + size_, bytes, count);
  size_ += count;
}

TextOutput TextOutput::create(std::string_view givenName, std::size_t bufferSize) {
  const ExitDeferral creating = ExitDeferral::engaged();  // from before the entry exists
  const std::string given = cleanDosName(givenName);
  for (bool lookedAfresh = false;; lookedAfresh = true) {
    const ResolvedName resolved = resolveOrRaise(given);
    // The new entry takes the name as given; the directories are shown as they are on disk.
    ResolvedName created = resolved;
    created.leaf = created.requestedLeaf;
    std::string name = shownName(created, given);

    if (resolved.leafFound) {
      const std::string existing = resolved.path();
      struct stat st {};
      if (::lstat(existing.c_str(), &st) == 0) {
        // The entry itself is judged and removed, never what a link points at. DOS never
        // replaces a read-only file; neither do we, also when the process may.
        if (S_ISDIR(st.st_mode)) raiseFatal(Failure::PermissionDenied, name);
        if (!S_ISLNK(st.st_mode) && isReadOnly(st)) raiseFatal(Failure::PermissionDenied, name);
        if (::unlink(existing.c_str()) != 0 && errno != ENOENT) {
          raiseFileError(errno, name);
        }
      } else if (errno != ENOENT) {
        raiseFileError(errno, name);
      }
    }

    UniqueFd fd(::open(resolved.requestedPath().c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666));
    const int error = errno;
    if (!fd && error == EEXIST && !resolved.leafFound && !lookedAfresh) {
      // There though the kept names did not hold it: looked up afresh, the entry is
      // replaced like any other.
      forgetKeptNames();
      continue;
    }
    if (!fd) raiseFileError(error, name);
    noteEntryCreated(resolved);
    return TextOutput(std::move(fd), std::move(name), given, bufferSize);
  }
}

TextOutput TextOutput::append(std::string_view givenName, std::size_t bufferSize) {
  const ExitDeferral creating = ExitDeferral::engaged();  // from before the entry exists
  const std::string given = cleanDosName(givenName);
  const ResolvedName resolved = resolveOrRaise(given);
  std::string name = resolved.leafFound ? shownName(resolved, given) : given;

  UniqueFd fd;
  if (resolved.leafFound) {
    const std::string existing = resolved.path();
    struct stat st {};
    if (::lstat(existing.c_str(), &st) != 0) raiseFileError(errno, name);
    if (!S_ISREG(st.st_mode) || isReadOnly(st)) raiseFatal(Failure::PermissionDenied, name);
    fd.reset(::open(existing.c_str(),
                    O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) {
      // A link put in place since the look above is still refused, not followed.
      if (errno == ELOOP) raiseFatal(Failure::PermissionDenied, name);
      raiseFileError(errno, name);
    }
    settleRegularFile(fd.get(), name);
  } else {
    fd.reset(::open(resolved.requestedPath().c_str(),
                    O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                    0666));
    if (!fd) raiseFileError(errno, name);
    noteEntryCreated(resolved);
  }
  return TextOutput(std::move(fd), std::move(name), given, bufferSize);
}

TextOutput::TextOutput(UniqueFd fd, std::string name, const std::string& given,
                       std::size_t bufferSize)
    : fd_(std::move(fd)), name_(std::move(name)), capacity_(std::max<std::size_t>(bufferSize, 1)) {
  try {
    buffer_ = takeBuffer(capacity_);
  } catch (const std::bad_alloc&) {
    raiseFatal(Failure::OutOfMemory, given);
  }
  exitDeferral_.engage();
}

TextOutput& TextOutput::operator=(TextOutput&& other) noexcept {
  if (this != &other) {
    closeQuietly();  // what this one had buffered goes to its own file first
    fd_ = std::move(other.fd_);
    name_ = std::move(other.name_);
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
  giveBack(buffer_);
  exitDeferral_.release();
}

void TextOutput::write(std::string_view bytes) {
  if (!fd_) raiseFatal(Failure::DeviceIoError, name_);
  while (!bytes.empty()) {
    const std::size_t count = std::min(capacity_ - buffer_.size(), bytes.size());
    buffer_.append(bytes.data(), count);
    bytes.remove_prefix(count);
    if (buffer_.size() >= capacity_) flush();
  }
}

void TextOutput::writeLines(std::span<const std::string_view> texts) {
  if (!fd_) raiseFatal(Failure::DeviceIoError, name_);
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
    const int error = writeGathered(gather);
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

int TextOutput::writeGathered(std::vector<iovec>& pieces) noexcept {
  std::size_t next = 0;
  while (next < pieces.size()) {
    const int count = static_cast<int>(std::min(pieces.size() - next, kMaxGatherPieces));
    const ssize_t written = ::writev(fd_.get(), pieces.data() + next, count);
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

void TextOutput::close() {
  if (!fd_) return;
  int error = writeOut();
  if (const int closeError = fd_.close(); error == 0) error = closeError;
  giveBack(buffer_);
  exitDeferral_.release();
  if (error != 0) raiseFileError(error, name_);
}

}  // namespace splintra::files
