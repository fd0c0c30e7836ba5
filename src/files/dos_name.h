#pragma once
// DOS names carried onto the host file system.
//
// A name is cut at its first NUL character and to its first 79 characters, and trailing
// blanks are not part of it (so "ABC001.ASC  " names ABC001.ASC). A backslash separates
// directories just as a slash does. A leading drive "X:" names the current drive: this
// system sees a single file tree, so the drive letter is dropped and the rest of the name
// is taken as DOS would on the current drive: C:\DOCS\REPORT.TXT is /DOCS/REPORT.TXT and
// C:REPORT.TXT is REPORT.TXT in the current directory.
//
// Every component of the path is then found without regard to ASCII letter case: the
// entry of exactly that name when the directory holds one, else the first entry (in the
// order the directory gives them) that equals it ignoring case. "." and ".." keep their
// usual meaning.

#include <dirent.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "files/ascii_case.h"

namespace splintra::files {

inline constexpr std::size_t kMaxDosNameLength = 79;

// The name cut at a NUL and to 79 characters, trailing blanks dropped.
std::string cleanDosName(std::string_view name);

struct ResolvedName {
  // 0 when every directory component was found and is a directory; otherwise the errno
  // that tells why not: ENOENT or ENOTDIR for a missing or non-directory part, or what
  // the file system gave (EACCES, ...).
  int directoryError = 0;
  // Host path of the directory that holds the last component ("." for the current one).
  std::string directory;
  // The last component: as the directory holds it when found, else as given. A name that
  // ends in a separator (or names nothing but a drive) has the leaf ".".
  std::string leaf;
  // The last component as the name gave it (what a new entry is called).
  std::string requestedLeaf;
  // An entry of that name exists. Links are not followed here: a dangling link counts.
  bool leafFound = false;

  // The host path of the entry: directory and leaf joined.
  std::string path() const;
  // The host path a new entry of the requested name gets.
  std::string requestedPath() const;
};

// Names found ignoring case come from one listing of the directory, kept for the lookups
// after it: the names of the directory listed last (by a lookup or by a wildcard scan),
// folded to upper case. They are used only while the directory's modification time is the
// one seen when they were taken (or when this process last told of a change of its own,
// below); any other change, or a lookup in another directory, lists afresh. Outside a
// session (below), which directory a path names is checked on every lookup, so a changed
// current directory is never taken for the one listed. So a run of lookups in one directory, such
// as creating a pass's page files, lists it at most once however many entries it holds, and the
// names an exact lookup finds are never taken from the kept ones. This relies on the file system
// giving a directory a new modification time for every change after its time was looked
// at (Linux does so on its local file systems); where it does not, a name made in another
// case by another program in the same clock tick is seen only after the next change.
//
// A session marks a run of lookups in one directory (a splitting pass): names kept from
// before it are dropped when it starts, so its first lookup lists the directory afresh
// and a change another program made in the same clock tick as one of ours is never
// carried from one job into the next. The one exception is the listing the job itself
// took when it began (ListedNames with a coverage): the session keeps it, once. The
// session runs under the folder lock, and no other program changes a job's set of page
// files while the job runs: the listing its first lookup makes (or the job's own)
// therefore serves every lookup of the same directory (as named, in the same current
// directory) until it ends, following the process's own changes, with no look at the
// directory's time; the one name looked up there exactly is the page created with O_EXCL,
// which finds an entry the names did not hold (it is then looked up afresh). The
// directory's time is taken once at the session's end.
class DirectoryListingSession {
 public:
  DirectoryListingSession();
  ~DirectoryListingSession();
  DirectoryListingSession(const DirectoryListingSession&) = delete;
  DirectoryListingSession& operator=(const DirectoryListingSession&) = delete;
};

// A listing made for another purpose (a wildcard scan) handing its entries to the kept
// names, so that the lookups after it need no listing of their own. Nothing is kept
// unless complete() is called once every entry has been added. Without a coverage every
// entry of the directory is added; with one (a wildcard pattern, as a job's listing of its
// set gives it) only the entries whose names match it, and a lookup of a name outside it
// lists the directory. Such a listing is the job's own: the next session keeps it.
class ListedNames {
 public:
  // The listed directory, its time taken now; listedAs: the directory as the lookups name
  // it, for a job's own listing, which then serves the job's session (see above).
  explicit ListedNames(int directoryFd, std::string_view coverage = {},
                       std::string_view listedAs = {});
  ~ListedNames();
  ListedNames(const ListedNames&) = delete;
  ListedNames& operator=(const ListedNames&) = delete;
  // type: the entry's d_type (DT_UNKNOWN when the listing does not give it).
  void add(std::string_view name, unsigned char type);
  void complete();

 private:
  bool taking_;
};

// Tells that this process has just changed the directory: the entry removed (empty for
// none) and the entry added (empty for none), right after the lookup that resolved them.
// The kept names then follow the change instead of being listed again. For a directory
// whose names are not kept, or one changed by someone else meanwhile, nothing is kept on.
// The added entry has addedType (a d_type); DT_UNKNOWN keeps the removed entry's type, as
// a rename does.
void noteEntryChange(const std::string& directory, std::string_view removed, std::string_view added,
                     unsigned char addedType = DT_UNKNOWN);

// The same for a resolved name: its found leaf (if any) removed and its requested leaf
// created as a regular file, as when a file is created anew under that name.
void noteEntryCreated(const ResolvedName& resolved);

// The kept names no longer serve as they are: the next lookup looks at the directory and
// lists it again (an entry was found that they did not hold).
void forgetKeptNames();

// Hands every kept name of directory to visit with its d_type, in the order they are kept,
// and gives true, when the kept names describe the directory as it is now (the test the
// lookups use) and hold every name that matches pattern; gives false and hands nothing
// when they do not, so the caller lists it itself.
bool visitKeptNames(const std::string& directory, std::string_view pattern,
                    const std::function<void(std::string_view, unsigned char)>& visit);

// Resolves a name already cleaned by cleanDosName. With findLeaf false only the directory
// part is looked up (for a wildcard pattern); the leaf stays as given and not found.
ResolvedName resolveDosName(std::string_view cleanedName, bool findLeaf = true);

}  // namespace splintra::files
