#pragma once
// Writing a text file: create and append under the DOS name rules of the file services,
// buffered and gathered writes, close; every failure raised as FatalError naming the failure
// and the file.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/fatal_error.h"
#include "files/page_aligned_buffer.h"
#include "files/unique_fd.h"
#include "process/exit_deferral.h"

struct iovec;

namespace splintra::files {

class FolderNames;    // files/folder_names.h
struct ResolvedName;  // files/dos_name.h

inline constexpr std::size_t kDefaultWriteBuffer = 16 * 1024;
// Texts of at least this many bytes are written by writeLines without being copied.
inline constexpr std::size_t kDirectWriteText = 4096;

// The names are looked up, ignoring case, in the job's folder names when a job gives them
// (folder_names.h), and these are told of every entry made or removed here.
class TextOutput {
 public:
  // Creates name anew: an existing entry of that name (in any letter case) is removed
  // first, then the file is created exclusively without following links. A read-only
  // entry or a directory cannot be replaced ("Permission denied").
  static TextOutput create(std::string_view name, std::size_t bufferSize = kDefaultWriteBuffer,
                           FolderNames* names = nullptr);
  // Opens name for appending, creating it empty when it does not exist. Never follows a
  // link: a link, a directory, a device or a read-only file under the name is refused
  // ("Permission denied").
  static TextOutput append(std::string_view name, std::size_t bufferSize = kDefaultWriteBuffer,
                           FolderNames* names = nullptr);
  // Creates name as a new file, exclusively and without following links, when the folder
  // holds no entry of that name in any letter case; nothing is removed or replaced. Gives
  // no file when it holds one (error EEXIST) or the file cannot be created (error the
  // create's errno); a buffer that cannot be had raises "Out of memory", the file gone.
  static std::optional<TextOutput> createNew(std::string_view name, std::size_t bufferSize,
                                             int& error, FolderNames* names = nullptr);
  // A whole file at once: creates name, a bare name of the current folder, as a new file,
  // exclusively and without following links, with no lookup of the folder's names (for a
  // job that listed its locked folder and knows that no entry holds the name in any letter
  // case; no folder names are told of it), calls started() once the file exists, writes the
  // pieces as writeGathered does and closes the file, holding the program's end
  // (process::ExitDeferral) from before the entry exists until it is closed. Any failure
  // raises FatalError naming the file ("Permission denied" when an entry holds the name after
  // all), the file removed first when removeOnFailure
  // (as discard() would). Nothing is buffered or kept: no memory is taken for a few pieces.
  template <typename Started>
  static void writeUnlisted(const std::string& name, std::span<const std::string_view> pieces,
                            bool removeOnFailure, const Started& started) {
    UnlistedFile file(name, removeOnFailure);
    try {
      started();
    } catch (const FatalError&) {
      file.fail();
      throw;
    }
    file.write(pieces);
  }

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
  // What is buffered, then the pieces, in one writev (more only when the file takes fewer
  // bytes at a time or there are more pieces than one call takes). The pieces are not
  // copied and may be released on return. A failure raises FatalError as write does.
  void writeGathered(std::span<const std::string_view> pieces);
  // Flushes the buffer and closes; a failure raises FatalError ("Disk full", ...).
  void close();
  // For a file that is not to be kept, open or closed: closes it without writing what is
  // buffered and, when this output made the file (createNew, create, or append of a name
  // that did not exist), removes it. A file append opened as it was is left as it is.
  void discard() noexcept;

  const std::string& name() const { return name_; }

 private:
  // The file of writeUnlisted, open from its creation until write() or fail().
  class UnlistedFile {
   public:
    UnlistedFile(const std::string& name, bool removeOnFailure);
    UnlistedFile(const UnlistedFile&) = delete;
    UnlistedFile& operator=(const UnlistedFile&) = delete;
    ~UnlistedFile() = default;
    // Writes the pieces and closes the file; a failure removes it (removeOnFailure) and
    // raises.
    void write(std::span<const std::string_view> pieces);
    // Closes the file and, with removeOnFailure, removes it.
    void fail() noexcept;

   private:
    [[noreturn]] void raise(int error);
    const std::string& name_;
    bool removeOnFailure_;
    process::ExitDeferral hold_;
    UniqueFd fd_;
  };

  // Takes fd; a buffer that cannot be had is "Out of memory" naming given (fd is closed).
  TextOutput(UniqueFd fd, std::string name, const std::string& given, std::size_t bufferSize);
  // Writes the buffer out and empties it; gives 0 or the errno of the failure.
  [[nodiscard]] int writeOut() noexcept;
  // Writes all `size` pieces with writev (they are used up in doing so); gives 0 or the errno.
  [[nodiscard]] int writeVector(iovec* pieces, std::size_t size) noexcept;
  void flush();
  void closeQuietly() noexcept;
  // Notes the entry made under resolved's requested name, and the names to tell when it goes.
  void made(const ResolvedName& resolved, FolderNames* names);
  UniqueFd fd_;
  std::string name_;
  // The entry this output made (create, createNew, append of a new name).
  struct CreatedEntry {
    std::string directory;
    std::string leaf;
  };
  std::optional<CreatedEntry> created_;
  FolderNames* names_ = nullptr;  // the names told of what is made and removed
  PageAlignedBuffer buffer_;
  std::size_t capacity_ = kDefaultWriteBuffer;
  // Engaged while the file is open: the program does not end on a signal in the middle of it.
  process::ExitDeferral exitDeferral_;
};

}  // namespace splintra::files
