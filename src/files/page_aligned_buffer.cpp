/*
 * Allocates page-aligned memory and wraps it in a move-only buffer that owns it. One such buffer
 * waits in spareBuffer between uses: taking moves it out, keeping moves a larger one in. That
 * shared buffer has no lock, so the two calls must not overlap on different threads.
 */
#include "files/page_aligned_buffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "files/page_size.h"

namespace splintra::files {

namespace {

constexpr std::size_t kHugePage = 2 * 1024 * 1024;
constexpr std::size_t kLargeBuffer = 1024 * 1024;

}  // namespace

std::uint8_t* allocatePageAligned(std::size_t size) {
  if (size >= kLargeBuffer) {
    // Taken in huge pages where the system gives them on request: one fault for each 2 MiB
    // instead of one for each 4 KiB.
    const std::size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
    // The size is a multiple of the alignment, as aligned_alloc asks: 3 MiB is taken as 4 MiB.
    void* memory = std::aligned_alloc(kHugePage, rounded);
    if (memory != nullptr) ::madvise(memory, rounded, MADV_HUGEPAGE);
    return static_cast<std::uint8_t*>(memory);
  }
  const std::size_t page = systemPageSize();
  return static_cast<std::uint8_t*>(std::aligned_alloc(page, roundToPages(size, page)));
}

// A capacity of 0 becomes 1, so a buffer built here has memory.
PageAlignedBuffer::PageAlignedBuffer(std::size_t capacity)
    : data_(reinterpret_cast<char*>(allocatePageAligned(std::max<std::size_t>(capacity, 1)))),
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

PageAlignedBuffer spareBuffer;

}  // namespace

PageAlignedBuffer takeSpareBuffer(std::size_t capacity) {
  if (spareBuffer.capacity() >= capacity) {
    // The move leaves the spare at capacity 0, so a second take before a keep allocates anew.
    PageAlignedBuffer buffer = std::move(spareBuffer);
    buffer.clear();
    return buffer;
  }
  return PageAlignedBuffer(capacity);
}

void keepSpareBuffer(PageAlignedBuffer& buffer) noexcept {
  // On a tie or a smaller capacity the caller still owns its buffer; otherwise the assignment
  // frees the old spare.
  if (buffer.capacity() > spareBuffer.capacity()) spareBuffer = std::move(buffer);
}

PageAlignedBuffer::~PageAlignedBuffer() {
  std::free(data_);
}

void PageAlignedBuffer::append(const char* bytes, std::size_t count) {
  // An empty buffer may have null data_, which memcpy must not be given even for no bytes.
  if (count == 0) return;
  std::memcpy(data_ + size_, bytes, count);
  size_ += count;
}

}  // namespace splintra::files
