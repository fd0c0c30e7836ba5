#pragma once
// Memory the kernel copies file text into or out of at full speed: buffers that start on a
// page boundary.

#include <cstddef>
#include <cstdint>

namespace splintra::files {

// A buffer of at least size bytes that starts on a page boundary, or nullptr; freed with
// std::free.
std::uint8_t* allocatePageAligned(std::size_t size);

// The bytes a page file collects before they are written: a buffer of fixed capacity that
// starts on a page boundary (the kernel copies out of such a buffer at full speed).
class PageAlignedBuffer {
 public:
  PageAlignedBuffer() = default;
  // Raises std::bad_alloc when the memory cannot be had.
  explicit PageAlignedBuffer(std::size_t capacity);
  PageAlignedBuffer(PageAlignedBuffer&& other) noexcept;
  PageAlignedBuffer& operator=(PageAlignedBuffer&& other) noexcept;
  PageAlignedBuffer(const PageAlignedBuffer&) = delete;
  PageAlignedBuffer& operator=(const PageAlignedBuffer&) = delete;
  ~PageAlignedBuffer();

  const char* data() const { return data_; }
  char* data() { return data_; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  // Appends count bytes; the caller keeps size() + count within the capacity.
  void append(const char* bytes, std::size_t count);
  // Makes count more bytes part of the buffer and gives where they start, for the caller to
  // fill; the caller keeps size() + count within the capacity.
  char* extend(std::size_t count) {
    size_ += count;
    return data_ + size_ - count;
  }
  void clear() { size_ = 0; }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// The buffer of the page file closed last, for the next one: a job writes its page files one
// after the other, and each would otherwise take (and the allocator map and unmap) a buffer
// of its own. takeSpareBuffer gives it when it holds at least capacity bytes (emptied), else
// a new buffer; keepSpareBuffer keeps the larger of the two.
PageAlignedBuffer takeSpareBuffer(std::size_t capacity);
void keepSpareBuffer(PageAlignedBuffer& buffer) noexcept;

}  // namespace splintra::files
