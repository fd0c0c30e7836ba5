#pragma once
// Sequential text files: the platform's open-for-reading, create, append, write and close,
// under the DOS name rules of the file services. Every failure raises FatalError naming
// the failure and the file.
//
// Reading goes through one large buffer and hands the line reader raw bytes and an end
// test; the line rules themselves (CR, LF, Ctrl-Z, NUL) belong to the engine.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/exit_deferral.h"

struct iovec;

namespace splintra::files {

inline constexpr std::size_t kDefaultReadBuffer = 64 * 1024;
inline constexpr std::size_t kDefaultWriteBuffer = 16 * 1024;
// Texts of at least this many bytes are written by writeLines without being copied.
inline constexpr std::size_t kDirectWriteText = 4096;

class TextInput {
 public:
  // Opens name for reading; raises FatalError ("File not found", "Path not found",
  // "Permission denied", ...) when it cannot.
  static TextInput open(std::string_view name, std::size_t bufferSize = kDefaultReadBuffer);

  TextInput(TextInput&& other) noexcept;
  TextInput& operator=(TextInput&& other) noexcept;
  TextInput(const TextInput&) = delete;
  TextInput& operator=(const TextInput&) = delete;
  ~TextInput();

  // True when no byte of the file remains (the physical end). Refills the buffer as
  // needed; a read error raises FatalError.
  bool atEnd();
  // The bytes buffered and not yet consumed; non-empty unless atEnd().
  const std::uint8_t* data() const { return buffer_.data() + position_; }
  std::size_t available() const { return filled_ - position_; }
  void consume(std::size_t count) { position_ += count; }

  const std::string& name() const { return name_; }
  void close();

 private:
  TextInput(int fd, std::string name, std::size_t bufferSize);
  int fd_ = -1;
  std::string name_;
  std::vector<std::uint8_t> buffer_;
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  bool eof_ = false;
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

  TextOutput(TextOutput&& other) noexcept;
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
  TextOutput(int fd, std::string name, std::size_t bufferSize);
  // Writes the buffer out and empties it; gives 0 or the errno of the failure.
  int writeOut() noexcept;
  // Writes all of pieces with writev (they are used up in doing so); gives 0 or the errno.
  int writeGathered(std::vector<iovec>& pieces) noexcept;
  void flush();
  void closeQuietly() noexcept;
  int fd_ = -1;
  std::string name_;
  std::string buffer_;
  std::size_t capacity_ = kDefaultWriteBuffer;
  // Engaged while the file is open: the program does not end on a signal in the middle of it.
  ExitDeferral exitDeferral_;
};

}  // namespace splintra::files
