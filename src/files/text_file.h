#pragma once
// Sequential text files: the platform's open-for-reading, create, append, write and close,
// under the DOS name rules of the file services. Every failure raises FatalError naming
// the failure and the file.
//
// Reading hands the line reader raw bytes and an end test, a window at a time: from a
// page-aligned buffer that read() fills, or straight from a mapping of the file (see map());
// the line rules themselves (CR, LF, Ctrl-Z, NUL) belong to the engine.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/exit_deferral.h"
#include "files/unique_fd.h"

struct iovec;

namespace splintra::files {

inline constexpr std::size_t kDefaultReadBuffer = 64 * 1024;
inline constexpr std::size_t kDefaultWriteBuffer = 16 * 1024;
// Texts of at least this many bytes are written by writeLines without being copied.
inline constexpr std::size_t kDirectWriteText = 4096;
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

// What tells one state of a file from another: the entry (device, inode) and its size and
// times of change.
struct FileIdentity {
  std::uint64_t device, inode, size;
  std::int64_t modifiedSeconds, modifiedNanoseconds, changedSeconds, changedNanoseconds;
  bool operator==(const FileIdentity&) const = default;
};

// A file's bytes mapped read-only and guarded against the file being cut short (see
// TextInput::map); unmapped, and its guard given up, when its owner goes.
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
  // Where reading it first ran into the file's cut, UINT64_MAX while it has not.
  std::uint64_t cutOffset() const noexcept;
  void reset() noexcept;

 private:
  void* base_ = nullptr;
  std::size_t length_ = 0;
  int guard_ = -1;
};

class TextInput {
 public:
  // Opens name for reading; raises FatalError ("File not found", "Path not found",
  // "Permission denied", ...) when it cannot. Failures while reading name the file as it is
  // on disk (the entry the case-insensitive lookup found).
  static TextInput open(std::string_view name, std::size_t bufferSize = kDefaultReadBuffer);
  // Opens name as open() does, then maps the file (its size at this moment) read-only and
  // hands out its bytes `window` at a time without copying them; a file that cannot be
  // mapped is read as open() reads it. Bytes of a mapped input stay where they are until
  // close(), so a caller may keep pointers into them (see contiguous()).
  //
  // A file cut short while it is mapped never crashes the program: the bytes that are gone
  // read as NULs (which the line rules drop), the input ends where they begin (from the
  // next fetch on), and intactSize() tells how much of it still stands.
  static TextInput map(std::string_view name, std::size_t window = kReportInterval);
  // Reads bytes held in memory, handing them out `window` bytes at a time as a file read
  // with a buffer of that size would be. The bytes must outlive the reader. For tests and
  // fuzzing of the readers built on this class.
  static TextInput fromMemory(std::string_view name, const void* bytes, std::size_t size,
                              std::size_t window = kDefaultReadBuffer);

  // A reader moved from is closed: it reads as ended.
  TextInput(TextInput&& other) noexcept = default;
  TextInput& operator=(TextInput&& other) noexcept = default;
  TextInput(const TextInput&) = delete;
  TextInput& operator=(const TextInput&) = delete;
  ~TextInput() = default;

  // True when no byte of the file remains (the physical end). Fetches the next bytes as
  // needed; a read error raises FatalError.
  bool atEnd() {
    if (position_ < filled_) return false;
    return !fetch();
  }
  // The bytes fetched and not yet consumed; non-empty unless atEnd().
  const std::uint8_t* data() const { return window_ + position_; }
  std::size_t available() const { return filled_ - position_; }
  void consume(std::size_t count) { position_ += count; }

  // True when every byte handed out stays in place, one after the other, until close():
  // an input over memory or a mapped file.
  bool contiguous() const { return memory_ != nullptr; }
  // The first byte of a contiguous input (offset 0), else nullptr.
  const std::uint8_t* base() const { return memory_; }
  // Tells mappings apart: the same number for one mapping kept from pass to pass, another
  // for every new one; 0 for an input that is not mapped.
  std::uint64_t mappingSerial() const { return mapping_ ? serial_ : 0; }
  // For a contiguous input: goes on from offset (at most 64 KiB past the bytes consumed, for
  // a caller that knows where the lines lie), telling the listener as fetching would.
  void skipTo(std::uint64_t offset);

  // How many bytes from the start are known to be as they were at open: size() unless the
  // file has been cut short since (asks the file system; for a mapped file only).
  std::uint64_t intactSize() const;
  // True once reading a mapped file has run into its cut (no system call; a cut not yet run
  // into shows only in intactSize()).
  bool cutFound() const;
  // For a mapped file: true when it has been written over since it was opened without
  // being cut short (its time of change differs and it is no smaller), so that bytes taken
  // from the mapping may be new ones (asks the file system).
  bool rewrittenSinceOpen() const;
  // True when the first `offset` bytes are still as they were at open: not cut away and not
  // written over (one question to the file system; always true for an input not mapped).
  bool intactThrough(std::uint64_t offset) const;

  // Bytes of the input consumed so far, and the input's size when it was opened.
  std::uint64_t consumed() const { return windowStart_ + position_; }
  std::uint64_t size() const { return size_; }
  // From now on listener hears of the progress (nullptr: nobody does).
  void setListener(ReadListener* listener) { listener_ = listener; }
  // Tells the listener how far the input has been consumed, unless it has heard so already
  // (for a caller that stops before the physical end).
  void reportConsumed();

  const std::string& name() const { return name_; }
  void close();
  // Closes the file but keeps its mapping for the next map() of the same file: when that
  // finds the file unchanged (same entry, size and times), it reads through this mapping
  // instead of making a new one, so a second pass over a large input costs no new page
  // faults. Any other map() releases it.
  void closeKeepingMapping();

 private:
  struct FreeBuffer {
    void operator()(std::uint8_t* p) const;
  };
  TextInput() = default;
  // Fetches the bytes after the current window; false at the physical end.
  [[nodiscard]] bool fetch();
  void report(std::uint64_t consumed);

  // Drops the mapping, if any, and with it the bytes handed out.
  void unmap() noexcept;

  // A pointer or count that a move leaves at its empty value in the reader moved from.
  template <typename T, T kEmpty>
  struct Handed {
    T value = kEmpty;
    Handed() = default;
    Handed(T v) : value(v) {}  // NOLINT: stands for the value itself
    Handed(Handed&& other) noexcept : value(std::exchange(other.value, kEmpty)) {}
    Handed& operator=(Handed&& other) noexcept {
      value = std::exchange(other.value, kEmpty);
      return *this;
    }
    operator T() const { return value; }  // NOLINT: as above
    Handed& operator+=(T step) {
      value += step;
      return *this;
    }
  };
  using Bytes = Handed<const std::uint8_t*, nullptr>;

  UniqueFd fd_;
  std::string name_;
  std::unique_ptr<std::uint8_t, FreeBuffer> buffer_;  // page-aligned, for read()
  FileMapping mapping_;                               // the file's, when it is mapped
  std::uint64_t serial_ = 0;
  std::size_t capacity_ = 0;
  Bytes memory_;  // the first byte of a contiguous input (a mapping or memory)
  Bytes window_;  // the bytes fetched last
  Handed<std::size_t, 0> position_;
  Handed<std::size_t, 0> filled_;
  std::uint64_t windowStart_ = 0;  // offset in the input of window_[0]
  std::uint64_t size_ = 0;
  FileIdentity identity_{};
  Handed<bool, true> eof_{false};
  Handed<ReadListener*, nullptr> listener_;
  std::uint64_t reported_ = 0;
};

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
  void clear() { size_ = 0; }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

class TextOutput {
 public:
  // Creates name anew: an existing entry of that name (in any letter case) is removed
  // first, then the file is created exclusively without following links. A read-only
  // entry or a directory cannot be replaced ("Permission denied").
  static TextOutput create(std::string_view name, std::size_t bufferSize = kDefaultWriteBuffer);
  // Opens name for appending, creating it empty when it does not exist. Never follows a
  // link: a link, a directory, a device or a read-only file under the name is refused
  // ("Permission denied").
  static TextOutput append(std::string_view name, std::size_t bufferSize = kDefaultWriteBuffer);

  TextOutput(TextOutput&& other) noexcept = default;
  TextOutput& operator=(TextOutput&& other) noexcept;
  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;
  // Writes what is buffered and closes without raising (an error at this point is lost);
  // callers close() explicitly.
  ~TextOutput();

  // Buffers the bytes; a full buffer is written out at once. A failure raises FatalError
  // ("Disk full", ...) and drops what had not reached the file.
  void write(std::string_view bytes);
  // The bytes, then CR LF.
  void writeLine(std::string_view text) {
    write(text);
    write("\r\n");
  }
  // Each text followed by CR LF, the same bytes as writeLine of each in turn. A long text
  // (kDirectWriteText bytes or more) is not copied into the buffer: the long texts and the
  // buffered bytes between them go to the file together in one writev (several when there
  // are more pieces than one call takes). Every long text has been handed to the file when
  // this returns (only short pieces may stay buffered), so the texts may be released at
  // once. A failure raises FatalError as write does.
  void writeLines(std::span<const std::string_view> texts);
  // Flushes the buffer and closes; a failure raises FatalError ("Disk full", ...).
  void close();

  const std::string& name() const { return name_; }

 private:
  // Takes fd; a buffer that cannot be had is "Out of memory" naming given (fd is closed).
  TextOutput(UniqueFd fd, std::string name, const std::string& given, std::size_t bufferSize);
  // Writes the buffer out and empties it; gives 0 or the errno of the failure.
  [[nodiscard]] int writeOut() noexcept;
  // Writes all of pieces with writev (they are used up in doing so); gives 0 or the errno.
  [[nodiscard]] int writeGathered(std::vector<iovec>& pieces) noexcept;
  void flush();
  void closeQuietly() noexcept;
  UniqueFd fd_;
  std::string name_;
  PageAlignedBuffer buffer_;
  std::size_t capacity_ = kDefaultWriteBuffer;
  // Engaged while the file is open: the program does not end on a signal in the middle of it.
  ExitDeferral exitDeferral_;
};

}  // namespace splintra::files
