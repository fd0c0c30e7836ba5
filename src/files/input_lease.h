#pragma once
// A read lease on an input open read-only (fcntl F_SETLEASE F_RDLCK). The kernel grants it
// only while no one has the file open for writing (a writable shared mapping holds such an
// open), and breaks it when anyone opens the file for writing or truncates it: the opener is
// held in open() or truncate() until the lease is given up, or until the system's
// lease-break-time has passed. So while the lease is held and no break of it has begun, the
// file holds the bytes it held when the lease was taken.
//
// A break is told by SIGURG (F_SETSIG: never SIGIO, whose default ends the process), whose
// handler only notes it; unbroken() reads the note. Where the lease cannot be taken (another
// process writes the file, a file system whose files can change without an open here, as a
// network or FUSE one, the caller not the file's owner, any error) the lease is not held and
// nothing else has changed.

#include <cstdint>
#include <utility>

namespace splintra::files {

// The shortest input a job takes a lease on. Below it, checking every page against the
// examination costs less than taking the lease and giving it up (six system calls, a
// signal's action and two reads of the clock): measured, 130 lines of 80 characters about
// 1 % faster without one, 4,019 lines about 1 % slower.
inline constexpr std::uint64_t kLeastLeasedInput = 64 * 1024;

// Where the kernel keeps the seconds an opener waits for a lease to be given up.
inline constexpr const char* kLeaseBreakTimeFile = "/proc/sys/fs/lease-break-time";

class InputLease {
 public:
  // None held.
  InputLease() = default;
  // Takes a read lease on the file open as fd, before anything of the file has been read.
  // breakTimeFile is read when a break has begun (see withinBreakTime).
  static InputLease take(int fd, const char* breakTimeFile = kLeaseBreakTimeFile);

  InputLease(InputLease&& other) noexcept
      : fd_(std::exchange(other.fd_, -1)),
        lastUnbroken_(other.lastUnbroken_),
        breakTimeFile_(other.breakTimeFile_) {}
  InputLease& operator=(InputLease&& other) noexcept {
    if (this != &other) {
      release();
      fd_ = std::exchange(other.fd_, -1);
      lastUnbroken_ = other.lastUnbroken_;
      breakTimeFile_ = other.breakTimeFile_;
    }
    return *this;
  }
  InputLease(const InputLease&) = delete;
  InputLease& operator=(const InputLease&) = delete;
  // Gives the lease up. The descriptor, which is not the lease's, must still be open.
  ~InputLease() { release(); }

  bool held() const noexcept { return fd_ >= 0; }
  // Held, and no break has been noted: no one has been let through to change the file.
  // Notes the moment, after which any break began (see withinBreakTime). A memory read
  // and a read of the clock, no system call.
  bool unbroken() noexcept;
  // Once unbroken() has said no: whether the time since its last yes is short enough that
  // the kernel still holds the opener (within half the lease-break-time read now; one second
  // is assumed when it cannot be read). When it is not, the file may have changed since.
  bool withinBreakTime();
  // Gives the lease up (an opener held goes on); nothing when none is held.
  void release() noexcept;

 private:
  int fd_ = -1;
  std::int64_t lastUnbroken_ = 0;  // nanoseconds on the boot-time clock
  const char* breakTimeFile_ = kLeaseBreakTimeFile;
};

}  // namespace splintra::files
