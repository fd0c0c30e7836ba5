/*
 * Reserves a large file's blocks through fallocate before its writes; a failed reservation is
 * ignored and no caller hears of it.
 */
#include "files/io_hints.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>

namespace splintra::files {

void preallocateLargeFile(int fd, std::uint64_t bytes) noexcept {
  if (bytes < kPreallocatedPageBytes) return;
  struct statfs fs {};
  if (::fstatfs(fd, &fs) == 0 && fs.f_type == TMPFS_MAGIC) return;
  (void)::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes));
}

}  // namespace splintra::files
