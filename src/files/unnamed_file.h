#pragma once
// A file with no name: where a text that arrives on a pipe is kept so that it can be read
// twice like any input file. It is made in a folder with O_TMPFILE (so it lives on that
// folder's file system and never shows in its listing), or in memory with memfd_create
// where the folder's file system lacks O_TMPFILE. It vanishes when its descriptor closes.

#include <functional>
#include <string>
#include <string_view>

#include "files/unique_fd.h"

namespace splintra::files {

// Chooses what of a stream is kept: each piece read is handed to pass(), and what it gives
// is stored in its place.
class CopyFilter {
 public:
  // The bytes of raw to store (valid until the next call).
  virtual std::string_view pass(std::string_view raw) = 0;
  // True once nothing more of the stream is wanted: the copy stops reading.
  virtual bool ended() const = 0;
  // Bytes to store once the stream has ended by itself.
  virtual std::string_view finish() = 0;

 protected:
  ~CopyFilter() = default;
};

class UnnamedFile {
 public:
  // Makes the file in folder; false (errno set) when neither way works.
  bool create(const std::string& folder);

  // Copies from the descriptor `from` to the end of this file, through filter, until `from`
  // ends, the filter has ended or onChunk, called with each piece kept once it is in the
  // file and the number of bytes read for it (more than the piece where the filter dropped
  // some), gives false. While `from` gives nothing, onPause (when given) is called about
  // every kPauseInterval. Gives 0, or the errno of a failed read (readFailed set) or write.
  int copyFrom(int from, CopyFilter& filter,
               const std::function<bool(std::string_view kept, std::size_t read)>& onChunk,
               bool& readFailed, const std::function<void()>& onPause = {});
  static constexpr int kPauseInterval = 100;  // milliseconds

  int descriptor() const { return fd_.get(); }
  // A path that opens this file again, through the process's descriptor table.
  std::string path() const;

 private:
  UniqueFd fd_;
};

// "/proc/self/fd/N": opens the file behind the descriptor anew, also one with no name.
std::string descriptorPath(int fd);

}  // namespace splintra::files
