#include "files/directory_listing.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "files/ascii_case.h"

namespace splintra::files {

namespace {
std::uint64_t listingsOpened = 0;

constexpr std::size_t kNameAt = 19;  // where a record's name begins

// The length of the name of a record of `length` bytes. The name is followed by its NUL and
// up to 7 bytes that pad the record to 8 (which the kernel need not clear): the NUL is the
// first zero byte of the record's last 8 bytes that belongs to the name's part.
std::size_t nameLength(const char* record, std::size_t length) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t last = 0;
    std::memcpy(&last, record + length - sizeof last, sizeof last);
    // In the shortest record the last 8 bytes begin 3 bytes before the name: those are set.
    const std::size_t lastAt = length - sizeof last;
    if (lastAt < kNameAt) last |= ~std::uint64_t{0} >> (64 - 8 * (kNameAt - lastAt));
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHighs = 0x8080808080808080;
    const std::uint64_t zeros = (last - kOnes) & ~last & kHighs;
    // The lowest byte flagged is exact: it is the NUL (the name holds none).
    return lastAt + static_cast<std::size_t>(std::countr_zero(zeros) / 8) - kNameAt;
  } else {
    return ::strnlen(record + kNameAt, length - kNameAt);
  }
}
}  // namespace

DIR* openDirectoryListing(const char* path) {
  ++listingsOpened;
  return ::opendir(path);
}

namespace {
// The buffer of the listing open, when only one is: taken from the heap, a buffer this size
// would cost a short job a page of its own for the allocator's mark after it, where the
// kernel writes only the records of a small folder at the start of this one.
alignas(8) char sharedBuffer[DirectoryEntries::kBufferSize];
bool sharedBufferTaken = false;
}  // namespace

DirectoryEntries::DirectoryEntries(int directoryFd) : fd_(directoryFd) {
  if (!sharedBufferTaken) {
    sharedBufferTaken = true;
    buffer_ = sharedBuffer;
  } else {
    buffer_ = static_cast<char*>(std::aligned_alloc(8, kBufferSize));
    if (buffer_ == nullptr) throw std::bad_alloc();
  }
  ++listingsOpened;
}

DirectoryEntries::~DirectoryEntries() {
  if (buffer_ == sharedBuffer) {
    sharedBufferTaken = false;
  } else {
    std::free(buffer_);
  }
}

template <typename Begins>
bool DirectoryEntries::nextWhere(const Begins& begins, Entry& entry) {
  // A record: inode (8 bytes), offset (8), its length (2), type (1), then the name, its NUL
  // and the NULs that pad the record to 8 bytes.
  constexpr std::size_t kLengthAt = 16;
  constexpr std::size_t kTypeAt = 18;
  for (;;) {
    if (at_ >= filled_) {
      if (ended_) return false;
      const long got = ::syscall(SYS_getdents64, fd_, buffer_, kBufferSize);
      if (got <= 0) {
        error_ = got < 0 ? errno : 0;
        ended_ = true;
        return false;
      }
      filled_ = static_cast<std::size_t>(got);
      at_ = 0;
    }
    // The buffer's records, walked with the place kept in locals: only a wanted name leaves
    // the loop. A record the kernel makes is 24 bytes or more, a multiple of 8, and ends in
    // the buffer: both bounds of its length tested in one (below 24 it wraps to the top bit).
    const char* const buffer = buffer_;
    const std::size_t filled = filled_;
    std::size_t at = at_;
    while (at < filled) {
      const char* const record = buffer + at;
      std::uint16_t length = 0;
      std::memcpy(&length, record + kLengthAt, sizeof length);
      const std::size_t after = at + length;
      if (((std::uint32_t{length} - 24) & 0x80000007U) != 0 || after > filled) {
        // Not a record the kernel makes: the listing cannot be read.
        at_ = filled;
        error_ = EIO;
        ended_ = true;
        return false;
      }
      if (begins(record + kNameAt)) {
        at_ = after;
        entry.name = std::string_view(record + kNameAt, nameLength(record, length));
        entry.type = static_cast<unsigned char>(record[kTypeAt]);
        return true;
      }
      at = after;
    }
    at_ = filled;
  }
}

bool DirectoryEntries::next(Entry& entry) {
  return nextWhere([](const char*) { return true; }, entry);
}

bool DirectoryEntries::nextBeginningWith(const AsciiCasePrefix& prefix, Entry& entry) {
  return nextWhere([&prefix](const char* name) { return prefix.begins(name); }, entry);
}

std::uint64_t directoryListingsOpened() {
  return listingsOpened;
}

namespace {

class DiskListing final : public FolderListing {
 public:
  int list(const std::string& directory, struct stat& identity, const Take& take) override {
    const DirectoryListing dir(openDirectoryListing(directory.c_str()));
    if (dir == nullptr) return errno;
    if (::fstat(::dirfd(dir.get()), &identity) != 0) return errno;
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
      take(entry->d_name, entry->d_type);
      errno = 0;
    }
    return errno;
  }
};

}  // namespace

FolderListing& diskListing() {
  static DiskListing disk;
  return disk;
}

}  // namespace splintra::files
