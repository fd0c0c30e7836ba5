#pragma once
// The wildcard scan of a directory, with the DOS view of an entry's attributes.
//
// On this system an entry's DOS attributes are: read-only when the owner's write bit is
// off; hidden when its name begins with a dot; directory for a directory; system for a
// device, FIFO or socket. Links are followed to find the type; a link that leads nowhere
// is nothing the scan delivers. Plain files (regular files, read-only or not) always pass
// the attribute mask; hidden, system and directory entries pass only when the mask holds
// each of their bits. There are no volume labels.
//
// A scan takes a snapshot of the matching names when it starts, in the order in which
// the directory gives its entries, so that deleting the current match (or any other
// entry) never disturbs it.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace splintra::files {

class FolderNames;  // files/folder_names.h

std::int16_t dosAttributes(std::string_view name, const struct stat& followed);

// The attributes of an entry as its d_type tells them, without a look at the entry (so
// never read-only, which the mask does not judge); false for a link or an unknown type,
// which must be looked at.
bool dosAttributesOfType(std::string_view name, unsigned char type, std::int16_t& attributes);

bool passesAttributeMask(std::int16_t attributes, std::int16_t attributeMask);

struct DirectoryScan {
  std::string pattern;  // the pattern of the last findFirst
  std::int16_t attributeMask = 0;
  std::string directory;             // host path of the directory scanned
  std::vector<std::string> matches;  // the snapshot, as the directory holds the names
  std::size_t position = 0;          // index of the current match
  bool current = false;              // a match is current

  // Starts afresh: snapshots the entries of directory that match pattern (its last
  // component) and pass the mask. Gives 0, or the errno when the directory cannot be
  // read. A match is current when the snapshot is not empty. The directory's entries go to
  // names, when given, for the lookups after the scan.
  [[nodiscard]] int start(std::string directoryPath, std::string_view wildcard, std::int16_t mask,
                          FolderNames* names = nullptr);
  // Moves to the next match that is still in the directory; false at the end.
  [[nodiscard]] bool advance();
  // Ends the scan and releases the snapshot.
  void release();
  const std::string& currentName() const { return matches[position]; }
};

}  // namespace splintra::files
