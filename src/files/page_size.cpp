#include "files/page_size.h"

#include <unistd.h>

namespace splintra::files {

std::size_t systemPageSize() noexcept {
  static const std::size_t size = [] {
    const long asked = ::sysconf(_SC_PAGESIZE);
    // A page is a power of two; anything else is not believed.
    if (asked <= 0 || (asked & (asked - 1)) != 0) return std::size_t{4096};
    return static_cast<std::size_t>(asked);
  }();
  return size;
}

}  // namespace splintra::files
