#pragma once
// The names of the directory listed last, kept so that a run of lookups in one directory
// (creating a pass's page files, say) lists it at most once: every entry's name in one block
// of text, in the order the directory gave them (then those this process made since), and an
// open-addressing table of them by their name folded to upper case. About 40 bytes an entry.
// The rules of when they may be trusted are the name lookup's (dos_name.h).

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace splintra::files {

class KeptNames {
 public:
  struct Entry {
    std::uint64_t hash;
    std::uint32_t offset;
    std::uint32_t length;  // 0: removed since
  };

  bool kept = false;
  bool overflowed = false;
  // The directory was seen unchanged (or changed only as this process told) by the latest
  // lookup in it.
  bool current = false;
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  std::string text;
  std::vector<Entry> entries;
  std::vector<std::uint32_t> slots;  // entry index + 1; 0: free

  // Forgets every name.
  void drop();
  bool describes(const struct stat& directory) const {
    return kept && directory.st_dev == device && directory.st_ino == inode;
  }
  // Notes whether the names still describe the directory as it is.
  void check(const struct stat& directory);

  // A listing starts: the names kept so far go, and the directory's identity and time are
  // taken before its entries, so that a change made while they are read shows as a newer
  // time and the next lookup lists again. Then list() for each entry, finish() at the end.
  bool begin(int directoryFd);
  void list(std::string_view name);
  void finish();
  // One listing of the directory; false (nothing kept) when it cannot be listed.
  bool take(const std::string& directory);

  std::string_view nameOf(const Entry& entry) const {
    return std::string_view(text).substr(entry.offset, entry.length);
  }
  // The entry of name, exactly or ignoring ASCII case; nullptr for none.
  Entry* find(std::string_view name, bool exactly);
  // Follows a change this process made to the directory.
  void remove(std::string_view name);
  void add(std::string_view name);

 private:
  Entry entryOf(std::string_view name);
  // The table at most half full, filled in entry order.
  void rebuildSlots();
  void place(std::size_t index);
};

// The names kept for the lookups of this process.
KeptNames& keptNames();

}  // namespace splintra::files
