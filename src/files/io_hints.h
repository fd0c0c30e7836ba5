#pragma once
// Hints to the kernel about how a file is about to be used, given only where the engine
// benchmark measured them to pay; each is a hint: when it fails, nothing changes.

#include <cstdint>

namespace splintra::files {

// The smallest page whose blocks are reserved before it is written. On ext4 a page of
// 384 KB or more was written faster so; one of 192 KB or less was not (smaller ones
// slower).
inline constexpr std::uint64_t kPreallocatedPageBytes = 320 * 1024;

// A file about to take `bytes` bytes: when they are at least kPreallocatedPageBytes, its
// blocks are reserved in one piece before the writes (its size stays as it is). Not on a
// file system held in memory, where the reservation only costs.
void preallocateLargeFile(int fd, std::uint64_t bytes) noexcept;

}  // namespace splintra::files
