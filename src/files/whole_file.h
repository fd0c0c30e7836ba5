#pragma once
// A small file of the current folder read whole into a buffer that is used again for the
// next one: opened without waiting (a FIFO or device never holds the reader), refused unless
// it is a regular file, and never read past a limit, so that a file that is far too large
// for what the caller expects costs no more memory than the limit.

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace splintra::files {

class WholeFile {
 public:
  enum class Outcome {
    Read,        // bytes() holds the whole file
    NotRegular,  // a folder, FIFO, socket or device (see mode())
    TooLarge,    // more than the limit; bytes() holds the first limit bytes
    Failed,      // error() tells why (ENOENT for a link that leads nowhere)
  };

  // The type bits (S_IFMT) of what name leads to, links followed, without opening it; 0 when
  // it leads nowhere (a dangling link, or gone).
  static mode_t typeAt(const std::string& name);

  // Reads name (links followed) into the buffer.
  Outcome read(const std::string& name, std::size_t limit);

  std::string_view bytes() const { return {buffer_.get(), size_}; }
  // The file's type bits (S_IFMT) for NotRegular.
  mode_t mode() const { return mode_; }
  int error() const { return error_; }

 private:
  // Room for at least bytes bytes, the bytes read so far kept; the room stays for the next
  // file.
  void reserve(std::size_t bytes);

  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
  mode_t mode_ = 0;
  int error_ = 0;
};

}  // namespace splintra::files
