#pragma once
// Reading a text file: open-for-reading under the DOS name rules of the file services, every
// failure raised as FatalError naming the failure and the file. The reader hands the line
// reader raw bytes and an end test, a window at a time: from a page-aligned buffer that
// pread() fills, or straight from a mapping of the file (see map()); the line rules
// themselves (CR, LF, Ctrl-Z, NUL) belong to the engine.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "files/guarded_mapping.h"
#include "files/unique_fd.h"

namespace splintra::files {

inline constexpr std::size_t kDefaultReadBuffer = 64 * 1024;
// A listener hears of the input's progress at least once per this many bytes consumed.
inline constexpr std::size_t kReportInterval = 1024 * 1024;

// Hears how far a reader has got through its input. Called only from within atEnd() (when
// the next bytes are fetched), so never while the reader's caller does anything else.
class ReadListener {
 public:
  // consumed: bytes of the input used up so far; size: the input's size at open.
  virtual void inputAdvanced(std::uint64_t consumed, std::uint64_t size) = 0;

 protected:
  ~ReadListener() = default;
};

class TextInput {
 public:
  // Opens name for reading; raises FatalError ("File not found", "Path not found",
  // "Permission denied", ...) when it cannot. Failures while reading name the file as it is
  // on disk (the entry the case-insensitive lookup found).
  static TextInput open(std::string_view name, std::size_t bufferSize = kDefaultReadBuffer);
  // Opens name as open() does, then maps the file (its size at this moment) read-only and
  // hands out its bytes `window` at a time without copying them; a file that cannot be
  // mapped is read as open() reads it. A short file (up to 16 KiB) is read whole into memory
  // of the reader's own instead, which then holds the file as it was whatever happens to the
  // file. Bytes of a mapped input stay where they are until close(), so a caller may keep
  // pointers into them (see contiguous()).
  //
  // A fault while it is mapped (the file cut short, or a page that cannot be read) never
  // crashes the program: the bytes from the faulting page on read as NULs (which the line
  // rules drop), the input ends there (from the next fetch on), and mappingFault() tells
  // what happened.
  static TextInput map(std::string_view name, std::size_t window = kReportInterval);
  // Maps the file open as descriptor as map(name) maps the file it opens, naming it name in
  // every failure; "Permission denied" when it is not a regular file. The descriptor stays
  // its owner's, who keeps it open until the reader is closed: the reader never closes it
  // and reads it from offset 0 whatever its own offset.
  static TextInput map(int descriptor, std::string_view name, std::size_t window = kReportInterval);
  // Reads bytes held in memory, handing them out `window` bytes at a time as a file read
  // with a buffer of that size would be. The bytes must outlive the reader. For tests and
  // fuzzing of the readers built on this class.
  static TextInput fromMemory(std::string_view name, const void* bytes, std::size_t size,
                              std::size_t window = kDefaultReadBuffer);

  // A reader of nothing, as a closed one: it reads as ended.
  TextInput() = default;
  // A reader moved from is closed: it reads as ended.
  TextInput(TextInput&& other) noexcept;
  TextInput& operator=(TextInput&& other) noexcept;
  TextInput(const TextInput&) = delete;
  TextInput& operator=(const TextInput&) = delete;
  ~TextInput() = default;

  // True when no byte of the file remains (the physical end). Fetches the next bytes as
  // needed; a read error raises FatalError.
  bool atEnd() {
    if (cursor_.position < cursor_.filled) return false;
    return !fetch();
  }
  // The bytes fetched and not yet consumed; non-empty unless atEnd().
  const std::uint8_t* data() const { return cursor_.window + cursor_.position; }
  std::size_t available() const { return cursor_.filled - cursor_.position; }
  void consume(std::size_t count) { cursor_.position += count; }

  // True when every byte handed out stays in place, one after the other, until close():
  // an input over memory or a mapped file.
  bool contiguous() const { return cursor_.memory != nullptr; }
  // The first byte of a contiguous input (offset 0), else nullptr.
  const std::uint8_t* base() const { return cursor_.memory; }
  // For a contiguous input: goes on from offset (at most 64 KiB past the bytes consumed, for
  // a caller that knows where the lines lie), telling the listener as fetching would.
  void skipTo(std::uint64_t offset);

  // The descriptor of the file read (its own or the caller's), -1 for an input over memory
  // or closed.
  int fileDescriptor() const noexcept { return descriptor(); }

  // What reading a mapped input has run into so far (None for an input not mapped).
  MappingFault mappingFault() const { return mapping_.fault(); }
  // The file's size now (asks the file system), or size() when it cannot be had or the
  // input is not a file.
  std::uint64_t sizeNow() const;
  // Reads up to count bytes of the file as it is now from offset, past the size it had
  // when it was opened as well, without moving the reader; gives the number read (0 for an
  // input that is not a file). A read error raises FatalError.
  std::size_t readAt(std::uint64_t offset, void* into, std::size_t count) const;
  // Starts again from the first byte, as a new reader of the same open file would; the
  // listener hears of the progress from there on. Not for an input over memory that was
  // closed.
  void rewind();

  // Bytes of the input consumed so far, and the input's size when it was opened.
  std::uint64_t consumed() const { return windowStart_ + cursor_.position; }
  std::uint64_t size() const { return size_; }
  // From now on listener hears of the progress (nullptr: nobody does).
  void setListener(ReadListener* listener) { cursor_.listener = listener; }
  // Tells the listener how far the input has been consumed, unless it has heard so already
  // (for a caller that stops before the physical end).
  void reportConsumed();

  const std::string& name() const { return name_; }
  void close();

 private:
  struct FreeBuffer {
    void operator()(std::uint8_t* p) const;
  };
  // Fetches the bytes after the current window; false at the physical end.
  [[nodiscard]] bool fetch();
  void report(std::uint64_t consumed);

  // Drops the mapping, if any, and with it the bytes handed out.
  void unmap() noexcept;
  // Maps the file open now (its size taken), or readies it for reading where it cannot be
  // mapped.
  static TextInput mapOpened(TextInput input, std::size_t window);
  // The descriptor read: the one owned, else the one borrowed (-1 for neither).
  int descriptor() const noexcept { return fd_ ? fd_.get() : borrowed_; }

  // Where the reader stands in what it hands out; a reader moved from is left at the
  // empty cursor, which reads as ended.
  struct Cursor {
    const std::uint8_t* memory = nullptr;  // the first byte of a contiguous input
    const std::uint8_t* window = nullptr;  // the bytes fetched last
    std::size_t position = 0;
    std::size_t filled = 0;
    bool eof = false;
    ReadListener* listener = nullptr;
  };

  UniqueFd fd_;
  int borrowed_ = -1;  // a descriptor of the caller's (see map), never closed here
  std::string name_;
  std::unique_ptr<std::uint8_t, FreeBuffer> buffer_;  // page-aligned, for pread()
  FileMapping mapping_;                               // the file's, when it is mapped
  std::size_t capacity_ = 0;
  Cursor cursor_;
  std::uint64_t windowStart_ = 0;  // offset in the input of the window's first byte
  std::uint64_t size_ = 0;
  std::uint64_t reported_ = 0;
};

}  // namespace splintra::files
