#include "files/input_lease.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace splintra::files {
namespace {

// Set by the handler when a lease of this process is being broken (or by any SIGURG: taken
// as a break, which only costs the checks).
std::atomic<bool> gBreakNoted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void noteBreak(int /*signal*/) {
  gBreakNoted.store(true, std::memory_order_relaxed);
}

std::int64_t nowNanoseconds() {
  // The boot-time clock goes on while the machine sleeps, as a break's wait may.
  timespec now{};
  ::clock_gettime(CLOCK_BOOTTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The file systems whose files change only through opens and truncations on this machine,
// which break a lease: local ones. A network or FUSE file system can grant a lease while its
// server changes the file behind it.
bool keepsLeases(const struct statfs& fs) {
  switch (static_cast<unsigned long>(fs.f_type)) {
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

// The seconds of the system's lease-break-time, or 1 when they cannot be read.
std::int64_t breakSeconds(const char* file) {
  const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 1;
  char text[32];
  ssize_t got = 0;
  do {
    got = ::read(fd, text, sizeof text - 1);
  } while (got < 0 && errno == EINTR);
  ::close(fd);
  if (got <= 0) return 1;
  std::int64_t seconds = 0;
  ssize_t i = 0;
  for (; i < got && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (seconds > 1'000'000) return 1'000'000;
    seconds = seconds * 10 + (text[i] - '0');
  }
  return i == 0 ? 1 : seconds;
}

}  // namespace

InputLease InputLease::take(int fd, const char* breakTimeFile) {
  InputLease lease;
  struct statfs fs {};
  if (fd < 0 || ::fstatfs(fd, &fs) != 0 || !keepsLeases(fs)) return lease;
  // The break's notice: set for every lease, so that nothing before this job can have left
  // it otherwise, and let through should the signal have come in blocked.
  struct sigaction action {};
  action.sa_handler = noteBreak;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigset_t urgent;
  sigemptyset(&urgent);
  sigaddset(&urgent, SIGURG);
  if (::sigaction(SIGURG, &action, nullptr) != 0 ||
      ::sigprocmask(SIG_UNBLOCK, &urgent, nullptr) != 0 || ::fcntl(fd, F_SETSIG, SIGURG) != 0) {
    return lease;
  }
  gBreakNoted.store(false, std::memory_order_relaxed);
  if (::fcntl(fd, F_SETLEASE, F_RDLCK) != 0) return lease;
  lease.fd_ = fd;
  lease.breakTimeFile_ = breakTimeFile;
  lease.lastUnbroken_ = nowNanoseconds();
  return lease;
}

bool InputLease::unbroken() noexcept {
  if (fd_ < 0) return false;
  // The clock is read before the note: a break not noted yet began after this moment.
  const std::int64_t now = nowNanoseconds();
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (gBreakNoted.load(std::memory_order_relaxed)) return false;
  lastUnbroken_ = now;
  return true;
}

bool InputLease::withinBreakTime() {
  // Half the time the kernel waits: its clock ticks, and the notice may come late.
  const std::int64_t limit = breakSeconds(breakTimeFile_) * 500'000'000;
  return nowNanoseconds() - lastUnbroken_ < limit;
}

void InputLease::release() noexcept {
  if (fd_ < 0) return;
  ::fcntl(fd_, F_SETLEASE, F_UNLCK);
  fd_ = -1;
}

}  // namespace splintra::files
