#pragma once
// Every listing of a directory the file services make goes through here, so that the
// number of listings a job costs can be counted (it must not grow with the folder's size
// or the number of pages).

#include <dirent.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace splintra::files {

// opendir, counted.
DIR* openDirectoryListing(const char* path);

// An open listing, closed when its owner goes.
struct CloseDirectoryListing {
  void operator()(DIR* dir) const noexcept { ::closedir(dir); }
};
using DirectoryListing = std::unique_ptr<DIR, CloseDirectoryListing>;

class AsciiCasePrefix;  // files/ascii_case.h

// The entries of an open folder read with getdents64, a buffer at a time into one buffer:
// each name is seen where the kernel put it, its length found from its record, with
// nothing copied and no call per entry.
class DirectoryEntries {
 public:
  // Lists the folder open at directoryFd (which it neither owns nor closes), counted as a
  // listing opened.
  explicit DirectoryEntries(int directoryFd);
  DirectoryEntries(const DirectoryEntries&) = delete;
  DirectoryEntries& operator=(const DirectoryEntries&) = delete;
  ~DirectoryEntries();

  struct Entry {
    std::string_view name;  // NUL-terminated in the buffer
    unsigned char type = DT_UNKNOWN;
  };
  // The next entry, or false at the end of the folder or on an error (then error() is set).
  [[nodiscard]] bool next(Entry& entry);
  // The next entry whose name begins with prefix (letter case aside), as next gives it: the
  // entries passed over cost their record's length and their name's first bytes, and nothing
  // else (no length of the name, no copy).
  [[nodiscard]] bool nextBeginningWith(const AsciiCasePrefix& prefix, Entry& entry);
  // The errno of a failed read, else 0.
  int error() const { return error_; }

  static constexpr std::size_t kBufferSize = 32 * 1024;

 private:
  // The next entry whose name (NUL-terminated where it lies) begins(name) takes.
  template <typename Begins>
  bool nextWhere(const Begins& begins, Entry& entry);

  int fd_;
  char* buffer_ = nullptr;  // a buffer shared by the listings one at a time, or its own
  std::size_t filled_ = 0;
  std::size_t at_ = 0;
  int error_ = 0;
  bool ended_ = false;
};

// The listings opened since the process started.
std::uint64_t directoryListingsOpened();

// How the kept names (folder_names.h) and a job's listing of its set list a folder: the disk's
// folders (diskListing), or a fake folder a test hands them.
class FolderListing {
 public:
  using Take = std::function<void(std::string_view name, unsigned char type)>;
  FolderListing() = default;
  FolderListing(const FolderListing&) = delete;
  FolderListing& operator=(const FolderListing&) = delete;
  virtual ~FolderListing() = default;
  // Lists directory (a host path): identity gets its status, taken before its entries, and
  // take each entry's name and d_type (DT_UNKNOWN when not known) in the folder's order ("."
  // and ".." may be among them). Gives 0, or the errno of a folder that cannot be listed or
  // whose listing fails part-way (take may have had some of its entries by then).
  [[nodiscard]] virtual int list(const std::string& directory, struct stat& identity,
                                 const Take& take) = 0;
};

// The disk's folders, each listing opened through openDirectoryListing (so counted).
FolderListing& diskListing();

}  // namespace splintra::files
