#include "files/guarded_mapping.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "files/page_size.h"

namespace splintra::files {

namespace {

// Touching a page of a mapped file beyond the file's end raises SIGBUS, and so does a page
// within the file that the file system cannot read. While an input is mapped, a handler of
// ours stands for SIGBUS: a fault inside a guarded mapping puts zero-filled memory over the
// rest of that mapping (so the touch is repeated and reads NULs), notes where the fault was
// and tells, by asking the file for its size, a cut (the fault lies past the end) from a
// read error (it lies within the file). Any other SIGBUS is handed back to the handler that
// stood before, by putting it back and letting the fault happen again. The handler uses only
// mmap, fstat, sigaction and lock-free atomics.

struct GuardedMapping {
  std::atomic<std::uintptr_t> base{0};
  std::atomic<std::size_t> length{0};  // a multiple of the page size
  std::atomic<int> fd{-1};             // the mapped file
  std::atomic<std::size_t> faultAt{SIZE_MAX};
  std::atomic<bool> readError{false};
};

constexpr int kGuardedMappings = 4;
GuardedMapping guarded[kGuardedMappings];
int guardsInUse = 0;
struct sigaction previousBusAction {};
// The system's page size, taken before the handler stands (the handler asks nothing).
std::atomic<std::size_t> pageSize{4096};

void onBusError(int signal, siginfo_t* info, void* context) {
  (void)signal;
  (void)context;
  const int savedErrno = errno;
  const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (GuardedMapping& mapping : guarded) {
    const std::uintptr_t base = mapping.base.load();
    const std::size_t length = mapping.length.load();
    if (base == 0 || at < base || at - base >= length) continue;
    // Asked before the zeros go in: the file's size tells whether the byte is still in it.
    struct stat st {};
    const bool inside =
        ::fstat(mapping.fd.load(), &st) == 0 && static_cast<std::uint64_t>(st.st_size) > at - base;
    const std::uintptr_t page = at & ~static_cast<std::uintptr_t>(pageSize.load() - 1);
    void* zeros = ::mmap(reinterpret_cast<void*>(page), base + length - page, PROT_READ,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (zeros == MAP_FAILED) break;
    const std::size_t offset = page - base;
    if (offset < mapping.faultAt.load()) {
      mapping.faultAt.store(offset);
      mapping.readError.store(inside);
    }
    errno = savedErrno;
    return;
  }
  ::sigaction(SIGBUS, &previousBusAction, nullptr);
  errno = savedErrno;
}

}  // namespace

int guardMapping(void* base, std::size_t length, int fd) {
  int entry = -1;
  for (int i = 0; i < kGuardedMappings; ++i) {
    if (guarded[i].base.load() == 0) {
      entry = i;
      break;
    }
  }
  if (entry < 0) return -1;
  if (guardsInUse == 0) {
    pageSize.store(systemPageSize());
    struct sigaction action {};
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    if (::sigaction(SIGBUS, &action, &previousBusAction) != 0) return -1;
  }
  ++guardsInUse;
  guarded[entry].faultAt.store(SIZE_MAX);
  guarded[entry].readError.store(false);
  guarded[entry].fd.store(fd);
  guarded[entry].length.store(length);
  guarded[entry].base.store(reinterpret_cast<std::uintptr_t>(base));
  return entry;
}

namespace {

void releaseGuard(int entry) {
  guarded[entry].base.store(0);
  guarded[entry].length.store(0);
  guarded[entry].fd.store(-1);
  if (--guardsInUse == 0) ::sigaction(SIGBUS, &previousBusAction, nullptr);
}

std::uint64_t faultOffset(int entry) {
  return entry < 0 ? UINT64_MAX : guarded[entry].faultAt.load();
}

}  // namespace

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

std::uint64_t FileMapping::faultOffset() const noexcept {
  return files::faultOffset(guard_);
}

MappingFault FileMapping::fault() const noexcept {
  if (faultOffset() == UINT64_MAX) return MappingFault::None;
  return guarded[guard_].readError.load() ? MappingFault::ReadError : MappingFault::Cut;
}

}  // namespace splintra::files
