#include "files/page_size.h"

#include <unistd.h>

namespace splintra::files {

std::size_t systemPageSize() noexcept {
  static const std::size_t size = [] {
    // The size the kernel gave the process at its start, kept by the C library: no call to
    // the system, and none of the code that answers the other questions sysconf takes,
    // whose pages a short job would otherwise fault in for this one answer.
    const int asked = ::getpagesize();
    // A page is a power of two; anything else is not believed.
    if (asked <= 0 || (asked & (asked - 1)) != 0) return std::size_t{4096};
    return static_cast<std::size_t>(asked);
  }();
  return size;
}

}  // namespace splintra::files
