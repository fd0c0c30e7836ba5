#pragma once
// A file's bytes mapped read-only, guarded against the faults of reading them: while any such
// mapping exists a SIGBUS handler of ours stands, which puts zeros over the rest of a mapping
// that faults and notes where and why (the file cut short, or a page it cannot read).

#include <cstddef>
#include <cstdint>

namespace splintra::files {

// What reading a mapped file has run into: nothing, its end moved before the bytes read
// (the file was cut short), or a page that could not be read although it lies within the
// file (a read error of the device or file system).
enum class MappingFault { None, Cut, ReadError };

// A file's bytes mapped read-only and guarded against faults (see TextInput::map);
// unmapped, and its guard given up, when its owner goes.
class FileMapping {
 public:
  FileMapping() = default;
  // Takes a mapping of length bytes at base and its entry among the guarded mappings.
  FileMapping(void* base, std::size_t length, int guard) noexcept
      : base_(base), length_(length), guard_(guard) {}
  FileMapping(FileMapping&& other) noexcept;
  FileMapping& operator=(FileMapping&& other) noexcept;
  FileMapping(const FileMapping&) = delete;
  FileMapping& operator=(const FileMapping&) = delete;
  ~FileMapping() { reset(); }

  explicit operator bool() const noexcept { return base_ != nullptr; }
  const std::uint8_t* bytes() const noexcept { return static_cast<const std::uint8_t*>(base_); }
  // Where reading it first ran into a fault, UINT64_MAX while it has not.
  std::uint64_t faultOffset() const noexcept;
  MappingFault fault() const noexcept;
  void reset() noexcept;

 private:
  void* base_ = nullptr;
  std::size_t length_ = 0;
  int guard_ = -1;
};

// Guards a mapping of length bytes (a multiple of the page size) of the file open as fd;
// gives its entry for FileMapping, or -1 when no entry is free or the handler cannot be set
// (the caller then reads the file instead).
int guardMapping(void* base, std::size_t length, int fd);

}  // namespace splintra::files
