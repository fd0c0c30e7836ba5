#pragma once
// The command line's set of a prefix: the files of the folder named prefix + digits +
// ".ASC" (letter case aside), the pages of earlier jobs of any width. ABOUT.ASC for the
// prefix AB, or AB001.ASC for the prefix A, are other files: A1001.ASC, though, is both
// page 1 of A1 and a page 1001 of A. Its members are the plain files among them; folders,
// pipes, devices and dangling links are listed too, as they may hold a name a page needs.

#include <string>
#include <string_view>
#include <vector>

#include "files/file_services.h"

namespace splintra::engine {

// Whether name is prefix + one digit or more + ".ASC", without regard to letter case.
bool isNumberedPageName(std::string_view prefix, std::string_view name);

// How the set is named in messages: prefix + "<number>.ASC".
std::string numberedSetName(std::string_view prefix);

class NumberedSet {
 public:
  // One listing of the current folder, open for reading as folderFd and not read before (the
  // folder lock's descriptor serves; -1: opened for the listing). Fatal when it cannot be
  // listed.
  static NumberedSet list(std::string_view prefix, int folderFd);

  NumberedSet(std::string prefix, std::vector<files::MatchingEntry> entries);

  const std::string& prefix() const { return prefix_; }
  // Every entry of the set's names, whatever it is, in the folder's order.
  const std::vector<files::MatchingEntry>& entries() const { return entries_; }
  // The names of the plain files among them, sorted.
  std::vector<std::string> members() const;
  // An entry that is no plain file and holds, in any letter case, the name of one of the
  // pages 1 to `pages` at that width; null when none does.
  const files::MatchingEntry* blockingEntry(int pages, int width) const;

 private:
  std::string prefix_;
  std::vector<files::MatchingEntry> entries_;
};

}  // namespace splintra::engine
