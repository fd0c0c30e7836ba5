#include "files/folder_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "files/ascii_case.h"
#include "files/directory_listing.h"
#include "files/dos_name.h"
#include "files/wildcard.h"

namespace splintra::files {

namespace {

bool sameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// FNV-1a of the name folded to upper case.
std::uint64_t foldedHash(std::string_view name) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : name) {
    hash ^= static_cast<unsigned char>(asciiUpper(c));
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace

// The names of the directory listed last: every entry's name in one block of text, the
// entries in the order the directory gave them (then those this process made since), and
// an open-addressing table of them by folded hash, in which entries of equal hash are met
// in that order. About 40 bytes an entry.
struct FolderNames::Kept {
  explicit Kept(FolderListing& through) : listing(&through) {}

  struct Entry {
    std::uint64_t hash;
    std::uint32_t offset;
    std::uint32_t length;  // 0: removed since
    unsigned char type;    // the entry's d_type as listed (DT_UNKNOWN when not known)
  };

  // What the names are.
  enum class Holding {
    Nothing,  // no names: none taken yet, dropped, or a listing that could not be kept
    // A listing of a directory, its identity and time taken before its entries.
    Listing,
    // The job's own listing of its locked folder: it serves every lookup in the directory as
    // listed until the job's names go, in a session or not, with no look at the directory
    // (see DirectoryListingSession). Its identity and time are not taken: should the names
    // stop serving, they describe no directory, and the next lookup lists it afresh.
    LockedFolder,
  };
  FolderListing* listing;  // how the folder is listed
  Holding holding = Holding::Nothing;
  // While a listing is taken: what the names will be once it completes (Nothing once it
  // has run out of room).
  Holding pending = Holding::Nothing;
  // Whether a listing session runs: its own listing serves every lookup in that directory
  // until it ends, without a look at the directory's time (see DirectoryListingSession).
  enum class Session { Outside, Within };
  Session session = Session::Outside;
  // The directory as the lookups name it, when the names were listed by a lookup ("" when
  // they came from another listing).
  std::string listedAs;
  // Current: the directory was seen unchanged (or changed only as this process told) by the
  // latest lookup in it. Unsure: the next lookup looks at it again.
  enum class Currency { Unsure, Current };
  Currency currency = Currency::Unsure;
  // Empty when every name of the directory was kept; else the wildcard pattern the kept
  // names were chosen by (a job's listing of its set): a name outside it is not known.
  std::string coverage;
  DosPattern coveragePattern;  // coverage, laid out once
  // What the next session does with them: KeepOnce for a job's listing of its set, taken
  // for its splitting pass; ListAfresh for any other.
  enum class ForPass { ListAfresh, KeepOnce };
  ForPass forPass = ForPass::ListAfresh;
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  std::string text;
  std::vector<Entry> entries;
  std::vector<std::uint32_t> slots;  // entry index + 1; 0: free

  void drop() {
    holding = Holding::Nothing;
    pending = Holding::Nothing;
    currency = Currency::Unsure;
    coverage.clear();
    forPass = ForPass::ListAfresh;
    listedAs.clear();
    text.clear();
    text.shrink_to_fit();
    entries.clear();
    entries.shrink_to_fit();
    slots.clear();
    slots.shrink_to_fit();
  }

  bool describes(const struct stat& directory) const {
    return holding == Holding::Listing && directory.st_dev == device && directory.st_ino == inode;
  }

  // Notes whether the names still describe the directory as it is.
  void check(const struct stat& directory) {
    currency = describes(directory) && sameTime(directory.st_mtim, modified) ? Currency::Current
                                                                             : Currency::Unsure;
  }

  // Whether a lookup of component can be answered from the kept names.
  bool covers(std::string_view component) const {
    return coverage.empty() || coveragePattern.matches(component);
  }

  Entry entryOf(std::string_view name, unsigned char type) {
    const Entry entry{foldedHash(name), static_cast<std::uint32_t>(text.size()),
                      static_cast<std::uint32_t>(name.size()), type};
    text.append(name);
    return entry;
  }

  // A listing starts: the names kept so far go. The directory's identity and time, taken
  // before its entries (so that a change made while they are read shows as a newer time and
  // the next lookup lists again), come with identify(). A job's listing of its locked folder
  // takes neither (see Holding::LockedFolder).
  void begin(bool lockedFolder) {
    drop();
    pending = lockedFolder ? Holding::LockedFolder : Holding::Listing;
  }
  void identify(const struct stat& listed) {
    device = listed.st_dev;
    inode = listed.st_ino;
    modified = listed.st_mtim;
  }
  void list(std::string_view name, unsigned char type) {
    if (name == "." || name == "..") return;
    if (text.size() > UINT32_MAX - name.size()) {
      pending = Holding::Nothing;  // more names than an entry can point into: nothing is kept
      return;
    }
    entries.push_back(entryOf(name, type));
  }
  void finish() {
    if (pending == Holding::Nothing) {
      drop();
      return;
    }
    rebuildSlots();
    holding = pending;
    pending = Holding::Nothing;
    currency = Currency::Current;
  }
  bool holds() const { return holding != Holding::Nothing; }
  bool current() const { return currency == Currency::Current; }

  // One listing of the directory; false (nothing kept) when it cannot be listed.
  bool take(const std::string& directory) {
    begin(false);
    struct stat listed {};
    const int error = listing->list(
        directory, listed, [&](std::string_view name, unsigned char type) { list(name, type); });
    if (error != 0) {
      drop();
      return false;
    }
    identify(listed);
    finish();
    if (holds()) listedAs = directory;
    return holds();
  }

  // The names serve a lookup in directory as they are: a session's own listing of it, or
  // the job's own listing of its locked folder.
  bool serves(const std::string& directory) const {
    return (session == Session::Within || holding == Holding::LockedFolder) && current() &&
           listedAs == directory;
  }

  std::string_view nameOf(const Entry& entry) const {
    return std::string_view(text).substr(entry.offset, entry.length);
  }

  // The table at most half full, filled in entry order.
  void rebuildSlots() {
    std::size_t size = 16;
    while (size < 2 * entries.size() + 2) size *= 2;
    slots.assign(size, 0);
    for (std::size_t i = 0; i < entries.size(); ++i) place(i);
  }
  void place(std::size_t index) {
    const std::size_t mask = slots.size() - 1;
    std::size_t at = static_cast<std::size_t>(entries[index].hash) & mask;
    while (slots[at] != 0) at = (at + 1) & mask;
    slots[at] = static_cast<std::uint32_t>(index + 1);
  }

  Entry* find(std::string_view name, bool exactly) {
    if (slots.empty()) return nullptr;
    const std::uint64_t hash = foldedHash(name);
    const std::size_t mask = slots.size() - 1;
    for (std::size_t at = static_cast<std::size_t>(hash) & mask; slots[at] != 0;
         at = (at + 1) & mask) {
      Entry& entry = entries[slots[at] - 1];
      if (entry.hash != hash || entry.length == 0) continue;
      const std::string_view held = nameOf(entry);
      if (exactly ? held == name : equalsIgnoringAsciiCase(held, name)) return &entry;
    }
    return nullptr;
  }

  // Gives the removed entry's type.
  unsigned char remove(std::string_view name) {
    Entry* entry = find(name, true);
    if (entry == nullptr) return DT_UNKNOWN;
    entry->length = 0;
    return entry->type;
  }

  void add(std::string_view name, unsigned char type) {
    if (Entry* entry = find(name, true)) {
      entry->type = type;
      return;
    }
    if (text.size() > UINT32_MAX - name.size()) {
      currency = Currency::Unsure;  // no room: the next lookup lists again
      return;
    }
    entries.push_back(entryOf(name, type));
    if (2 * entries.size() + 2 > slots.size()) {
      rebuildSlots();
    } else {
      place(entries.size() - 1);
    }
  }
};

namespace {

using KeptNames = FolderNames::Kept;

bool entryExists(const std::string& directory, std::string_view name) {
  struct stat st {};
  return ::fstatat(AT_FDCWD, joinPath(directory, name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// The entry found from the kept names of the directory, listed when they do not describe it
// as it is now.
int findKeptEntry(KeptNames& kept, const std::string& directory, std::string_view component,
                  std::string& found) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if ((!kept.current() || !kept.covers(component)) && !kept.take(directory)) return ENOENT;
    const KeptNames::Entry* entry = kept.find(component, false);
    if (entry == nullptr) return ENOENT;
    const std::string_view name = kept.nameOf(*entry);
    // A name removed behind the directory's back (within the same clock tick) is listed
    // afresh once. Names that serve are the directory's as they are: nobody else changes
    // it meanwhile, and what is done with the entry finds out if it has gone.
    if (kept.serves(directory) || entryExists(directory, name)) {
      found.assign(name);
      return 0;
    }
    kept.currency = KeptNames::Currency::Unsure;
  }
  return ENOENT;
}

}  // namespace

// Where a session's listing serves, the kept names alone answer: a name that is not among
// them in any case is not there, and a file created under it with O_EXCL finds out if it is.
// Without a job's names the one lookup lists the directory for itself and keeps nothing.
int findEntry(FolderNames* names, const std::string& directory, std::string_view component,
              std::string& found) {
  KeptNames unkept(diskListing());
  KeptNames& kept = names != nullptr ? names->kept() : unkept;
  const bool serving = kept.serves(directory);
  if (serving && kept.covers(component)) return findKeptEntry(kept, directory, component, found);
  // Outside a session's names (a name a job's listing of its set did not choose, such as
  // the input's) the entry is looked up exactly first; the session's names stay as they are.
  if (!serving) {
    struct stat now {};
    if (::stat(directory.c_str(), &now) != 0) return errno;
    kept.check(now);
  }
  struct stat st {};
  const std::string exact = joinPath(directory, component);
  if (::fstatat(AT_FDCWD, exact.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    found.assign(component);
    return 0;
  }
  if (errno != ENOENT) return errno;
  return findKeptEntry(kept, directory, component, found);
}

FolderNames::FolderNames(FolderListing& listing) : kept_(std::make_unique<Kept>(listing)) {}

FolderNames::~FolderNames() = default;

FolderListing& FolderNames::listing() const {
  return *kept_->listing;
}

// A folder's time of change moves in clock ticks, so a change another program makes in the
// same tick as one of ours leaves it as it was. Names kept from before the pass are
// therefore never trusted: the pass lists its folder afresh at its first lookup, and only
// its own changes are followed from there.
DirectoryListingSession::DirectoryListingSession(FolderNames& names) : names_(&names.kept()) {
  KeptNames& kept = *names_;
  // A job's own listing, taken when it began, serves its pass: under the folder lock no
  // other splintra changes the set meanwhile, and its own changes are followed.
  if (kept.forPass != KeptNames::ForPass::KeepOnce) kept.drop();
  kept.forPass = KeptNames::ForPass::ListAfresh;
  kept.session = KeptNames::Session::Within;
}

// The names kept on after the session describe the directory as the session left it: its
// time is taken once here, for all of the session's own changes.
DirectoryListingSession::~DirectoryListingSession() {
  KeptNames& kept = *names_;
  const bool served = kept.serves(kept.listedAs);
  kept.session = KeptNames::Session::Outside;
  // The job's listing of its locked folder serves on as it is.
  if (!served || kept.holding == KeptNames::Holding::LockedFolder) return;
  struct stat now {};
  if (::stat(kept.listedAs.c_str(), &now) == 0 && kept.describes(now)) {
    kept.modified = now.st_mtim;
  } else {
    kept.currency = KeptNames::Currency::Unsure;
  }
}

ListedNames::ListedNames(FolderNames* names, std::string_view coverage, std::string_view listedAs)
    : taking_(names != nullptr ? &names->kept() : nullptr) {
  if (taking_ == nullptr) return;
  taking_->begin(!listedAs.empty());
  taking_->coverage.assign(coverage);
  taking_->coveragePattern = DosPattern(coverage);
  taking_->listedAs.assign(listedAs);
}

ListedNames::~ListedNames() {
  if (taking_ != nullptr) taking_->drop();  // an incomplete listing keeps nothing
}

void ListedNames::add(std::string_view name, unsigned char type) {
  if (taking_ != nullptr) taking_->list(name, type);
}

void ListedNames::complete(const struct stat& identity) {
  if (taking_ != nullptr) {
    taking_->identify(identity);
    taking_->finish();
    // A job's listing of its set (chosen by a pattern) is kept for its splitting pass.
    if (!taking_->coverage.empty()) taking_->forPass = KeptNames::ForPass::KeepOnce;
  }
  taking_ = nullptr;
}

void noteEntryChange(FolderNames* names, const std::string& directory, std::string_view removed,
                     std::string_view added, unsigned char addedType) {
  if (names == nullptr || !names->kept().holds()) return;
  KeptNames& kept = names->kept();
  const auto follow = [&] {
    const unsigned char removedType =
        removed.empty() ? static_cast<unsigned char>(DT_UNKNOWN) : kept.remove(removed);
    // A renamed entry keeps its type.
    if (!added.empty()) kept.add(added, addedType != DT_UNKNOWN ? addedType : removedType);
  };
  if (kept.serves(directory)) {
    follow();
    return;
  }
  struct stat now {};
  if (::stat(directory.c_str(), &now) != 0 || !kept.describes(now)) return;
  if (!kept.current()) {
    // Changed by someone else before this change: the next lookup lists again.
    return;
  }
  follow();
  kept.modified = now.st_mtim;
}

void noteEntryCreated(FolderNames* names, const ResolvedName& resolved) {
  noteEntryChange(names, resolved.directory, resolved.leafFound ? resolved.leaf : std::string(),
                  resolved.requestedLeaf, DT_REG);
}

bool visitKeptNames(FolderNames* names, const std::string& directory, std::string_view pattern,
                    const std::function<void(std::string_view, unsigned char)>& visit) {
  if (names == nullptr || !names->kept().holds()) return false;
  KeptNames& kept = names->kept();
  if (!kept.coverage.empty() && !equalsIgnoringAsciiCase(kept.coverage, pattern)) return false;
  if (!kept.serves(directory)) {
    struct stat now {};
    if (::stat(directory.c_str(), &now) != 0) return false;
    kept.check(now);
    if (!kept.current()) return false;
  }
  for (const KeptNames::Entry& entry : kept.entries) {
    if (entry.length != 0) visit(kept.nameOf(entry), entry.type);
  }
  return true;
}

void forgetKeptNames(FolderNames* names) {
  if (names != nullptr) names->kept().currency = KeptNames::Currency::Unsure;
}

}  // namespace splintra::files
