#pragma once
// The folder names one job keeps for its lookups.
//
// A job makes one FolderNames when it begins (under the folder lock) and drops it when it
// ends, so no name is ever kept from one job for the next. The lookups of names
// (dos_name.h), the wildcard scans, the file services and the changes this process makes take
// the job's names as a parameter and use them; given none (a null pointer), nothing is kept:
// a lookup that must find a name ignoring case lists the directory for itself, and a scan
// keeps nothing for later. The names list their folders through a FolderListing
// (directory_listing.h): the disk's, or a fake folder a test hands them.

#include <dirent.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "files/directory_listing.h"

namespace splintra::files {

struct ResolvedName;  // files/dos_name.h

class FolderNames {
 public:
  explicit FolderNames(FolderListing& listing = diskListing());
  ~FolderNames();
  FolderNames(const FolderNames&) = delete;
  FolderNames& operator=(const FolderNames&) = delete;

  // How the names list their folders.
  FolderListing& listing() const;

  struct Kept;  // the names themselves
  Kept& kept() const { return *kept_; }

 private:
  std::unique_ptr<Kept> kept_;
};

// Names found ignoring case come from one listing of the directory, kept for the lookups after it
// in the job's FolderNames (above): the names of the directory listed last (by a lookup or by a
// wildcard scan), folded to upper case. They are used only while the directory's modification time
// is the one seen when they were taken (or when this process last told of a change of its own,
// below); any other change, or a lookup in another directory, lists afresh. Outside a session
// (below), which directory a path names is checked on every lookup, so a changed current directory
// is never taken for the one listed. So a run of lookups in one directory, such as creating a
// pass's page files, lists it at most once however many entries it holds, and the names an exact
// lookup finds are never taken from the kept ones. This relies on the file system giving a
// directory a new modification time for every change after its time was looked at (Linux does so on
// its local file systems); where it does not, a name made in another case by another program in the
// same clock tick is seen only after the next change, or by the next job.
//
// A session marks a run of lookups in one directory (a splitting pass): names the job kept from
// before it are dropped when it starts, so its first lookup lists the directory afresh. The one
// exception is the listing the job itself took when it began (ListedNames with a coverage): the
// session keeps it, once. The session runs under the folder lock, and no other program changes a
// job's set of page files while the job runs: the listing its first lookup makes (or the job's own)
// therefore serves every lookup of the same directory (as named, in the same current directory)
// until it ends, following the process's own changes, with no look at the directory's time nor at
// the entries it finds; the one name looked up there exactly is the page created with O_EXCL, which
// finds an entry the names did not hold (it is then looked up afresh). The directory's time is
// taken once at the session's end.
//
// The job's own listing of its locked folder serves the same way for the whole job, before the
// pass and after it as within it, until the job's names go: the folder is locked for the job, so
// nothing but the job changes the names it covers. It takes neither the directory's identity nor
// its time; should it stop serving (an entry found that it did not hold), the next lookup lists
// the directory afresh.
class DirectoryListingSession {
 public:
  explicit DirectoryListingSession(FolderNames& names);
  ~DirectoryListingSession();
  DirectoryListingSession(const DirectoryListingSession&) = delete;
  DirectoryListingSession& operator=(const DirectoryListingSession&) = delete;

 private:
  FolderNames::Kept* names_;
};

// A listing made for another purpose (a wildcard scan) handing its entries to the kept
// names, so that the lookups after it need no listing of their own. Nothing is kept
// unless complete() is called once every entry has been added, nor when names is null.
// Without a coverage every entry of the directory is added; with one (a wildcard pattern, as
// a job's listing of its set gives it) only the entries whose names match it, and a lookup of
// a name outside it lists the directory. Such a listing is the job's own: the next session
// keeps it, and it serves the job's lookups until the job's names go (see
// DirectoryListingSession).
class ListedNames {
 public:
  // listedAs: the directory as the lookups name it, for a job's own listing of its locked
  // folder, which then serves the job (see above) and takes no identity.
  explicit ListedNames(FolderNames* names, std::string_view coverage = {},
                       std::string_view listedAs = {});
  ~ListedNames();
  ListedNames(const ListedNames&) = delete;
  ListedNames& operator=(const ListedNames&) = delete;
  // type: the entry's d_type (DT_UNKNOWN when the listing does not give it).
  void add(std::string_view name, unsigned char type);
  // identity: the directory's status, taken before its entries were read.
  void complete(const struct stat& identity);

 private:
  FolderNames::Kept* taking_;
};

// Tells that this process has just changed the directory: the entry removed (empty for
// none) and the entry added (empty for none), right after the lookup that resolved them.
// The kept names then follow the change instead of being listed again. For a directory
// whose names are not kept, or one changed by someone else meanwhile, nothing is kept on.
// The added entry has addedType (a d_type); DT_UNKNOWN keeps the removed entry's type, as
// a rename does.
void noteEntryChange(FolderNames* names, const std::string& directory, std::string_view removed,
                     std::string_view added, unsigned char addedType = DT_UNKNOWN);

// The same for a resolved name: its found leaf (if any) removed and its requested leaf
// created as a regular file, as when a file is created anew under that name.
void noteEntryCreated(FolderNames* names, const ResolvedName& resolved);

// The kept names no longer serve as they are: the next lookup looks at the directory and
// lists it again (an entry was found that they did not hold).
void forgetKeptNames(FolderNames* names);

// Hands every kept name of directory to visit with its d_type, in the order they are kept,
// and gives true, when the kept names describe the directory as it is now (the test the
// lookups use) and hold every name that matches pattern; gives false and hands nothing
// when they do not, so the caller lists it itself.
bool visitKeptNames(FolderNames* names, const std::string& directory, std::string_view pattern,
                    const std::function<void(std::string_view, unsigned char)>& visit);

// Finds component in directory: the exact entry, else the first equal ignoring case, from
// the names given (see above; listed for this lookup alone when null). Gives 0 and sets found,
// or an errno (ENOENT when no entry matches).
int findEntry(FolderNames* names, const std::string& directory, std::string_view component,
              std::string& found);

}  // namespace splintra::files
