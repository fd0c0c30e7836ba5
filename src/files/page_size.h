#pragma once
// The size of a memory page on this system, asked of the system once: 4 KiB on most
// machines, 16 or 64 KiB on some (arm64 kernels). Mappings, their guard and page-aligned
// buffers round to it.

#include <cstddef>

namespace splintra::files {

// The system's page size (4096 should the system not say).
std::size_t systemPageSize() noexcept;

// size rounded up to a whole number of pages of pageSize (a power of two).
constexpr std::size_t roundToPages(std::size_t size, std::size_t pageSize) noexcept {
  return (size + pageSize - 1) & ~(pageSize - 1);
}

}  // namespace splintra::files
