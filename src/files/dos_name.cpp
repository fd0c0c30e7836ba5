#include "files/dos_name.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "files/kept_names.h"

namespace splintra::files {

namespace {

bool isSeparator(char c) {
  return c == '/' || c == '\\';
}

bool isAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string join(const std::string& directory, std::string_view component) {
  std::string path = directory;
  if (path.empty() || path.back() != '/') path += '/';
  path += component;
  return path;
}

bool entryExists(const std::string& directory, std::string_view name) {
  struct stat st {};
  return ::fstatat(AT_FDCWD, join(directory, name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// The entry found from the kept names of the directory, listed when they do not describe it
// as it is now.
int findKeptEntry(const std::string& directory, std::string_view component, std::string& found) {
  KeptNames& kept = keptNames();
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!kept.current && !kept.take(directory)) return ENOENT;
    const KeptNames::Entry* entry = kept.find(component, false);
    if (entry == nullptr) return ENOENT;
    const std::string_view name = kept.nameOf(*entry);
    // A name removed behind the directory's back (within the same clock tick) is listed
    // afresh once.
    if (entryExists(directory, name)) {
      found.assign(name);
      return 0;
    }
    kept.current = false;
  }
  return ENOENT;
}

// Finds component in directory: the exact entry, else the first equal ignoring case.
// Gives 0 and sets found, or an errno (ENOENT when no entry matches).
int findEntry(const std::string& directory, std::string_view component, std::string& found) {
  KeptNames& kept = keptNames();
  struct stat now {};
  if (::stat(directory.c_str(), &now) != 0) return errno;
  kept.check(now);
  struct stat st {};
  const std::string exact = join(directory, component);
  if (::fstatat(AT_FDCWD, exact.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    found.assign(component);
    return 0;
  }
  if (errno != ENOENT) return errno;
  return findKeptEntry(directory, component, found);
}

}  // namespace

// A folder's time of change moves in clock ticks, so a change another program makes in the
// same tick as one of ours leaves it as it was. Names kept from before the pass are
// therefore never trusted: the pass lists its folder afresh at its first lookup, and only
// its own changes are followed from there.
DirectoryListingSession::DirectoryListingSession() {
  keptNames().drop();
}
DirectoryListingSession::~DirectoryListingSession() = default;

ListedNames::ListedNames(int directoryFd) : taking_(keptNames().begin(directoryFd)) {}

ListedNames::~ListedNames() {
  if (taking_) keptNames().drop();  // an incomplete listing keeps nothing
}

void ListedNames::add(std::string_view name) {
  if (taking_) keptNames().list(name);
}

void ListedNames::complete() {
  if (taking_) keptNames().finish();
  taking_ = false;
}

void noteEntryChange(const std::string& directory, std::string_view removed,
                     std::string_view added) {
  KeptNames& kept = keptNames();
  if (!kept.kept) return;
  struct stat now {};
  if (::stat(directory.c_str(), &now) != 0 || !kept.describes(now)) return;
  if (!kept.current) {
    // Changed by someone else before this change: the next lookup lists again.
    return;
  }
  if (!removed.empty()) kept.remove(removed);
  if (!added.empty()) kept.add(added);
  kept.modified = now.st_mtim;
}

bool visitKeptNames(const std::string& directory,
                    const std::function<void(std::string_view)>& visit) {
  KeptNames& kept = keptNames();
  if (!kept.kept) return false;
  struct stat now {};
  if (::stat(directory.c_str(), &now) != 0) return false;
  kept.check(now);
  if (!kept.current) return false;
  for (const KeptNames::Entry& entry : kept.entries) {
    if (entry.length != 0) visit(kept.nameOf(entry));
  }
  return true;
}

void noteEntryCreated(const ResolvedName& resolved) {
  noteEntryChange(resolved.directory, resolved.leafFound ? resolved.leaf : std::string(),
                  resolved.requestedLeaf);
}

std::string cleanDosName(std::string_view name) {
  const std::size_t nul = name.find('\0');
  if (nul != std::string_view::npos) name = name.substr(0, nul);
  if (name.size() > kMaxDosNameLength) name = name.substr(0, kMaxDosNameLength);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return std::string(name);
}

std::string ResolvedName::path() const {
  return join(directory, leaf);
}

std::string ResolvedName::requestedPath() const {
  return join(directory, requestedLeaf);
}

namespace {

// A name taken apart: where it starts, its directory components and its leaf ("." for a
// name that ends in a separator or names nothing but a drive).
struct NameParts {
  bool absolute = false;
  std::vector<std::string_view> directories;
  std::string_view leaf = ".";
};

NameParts splitName(std::string_view name) {
  NameParts parts;
  if (name.size() >= 2 && isAsciiLetter(name[0]) && name[1] == ':') name.remove_prefix(2);
  parts.absolute = !name.empty() && isSeparator(name.front());
  const bool endsInSeparator = !name.empty() && isSeparator(name.back());
  std::size_t start = 0;
  while (start < name.size()) {
    std::size_t end = start;
    while (end < name.size() && !isSeparator(name[end])) ++end;
    if (end > start) parts.directories.push_back(name.substr(start, end - start));
    start = end + 1;
  }
  if (!parts.directories.empty() && !endsInSeparator) {
    parts.leaf = parts.directories.back();
    parts.directories.pop_back();
  }
  return parts;
}

// Looks up each directory component in turn, as the directories are on disk; gives 0 with
// resolved.directory set, or the errno of the first component that is missing, dangling or
// no directory (resolved.directory then the path up to and with it).
int resolveDirectories(const NameParts& parts, ResolvedName& resolved) {
  std::string directory = parts.absolute ? "/" : ".";
  int error = 0;
  for (const std::string_view component : parts.directories) {
    if (component == "." || component == "..") {
      directory = join(directory, component);
      continue;
    }
    std::string entry;
    if (error = findEntry(directory, component, entry); error != 0) break;
    directory = join(directory, entry);
    struct stat st {};
    if (::stat(directory.c_str(), &st) != 0) {
      error = errno;  // a dangling link in the directory part: ENOENT
      break;
    }
    if (!S_ISDIR(st.st_mode)) {
      error = ENOTDIR;
      break;
    }
  }
  resolved.directory = std::move(directory);
  return error;
}

// Finds the leaf in the resolved directory: as on disk when an entry matches.
void findLeafEntry(std::string_view leaf, ResolvedName& resolved) {
  resolved.leaf.assign(leaf);
  if (leaf == "." || leaf == "..") {
    resolved.leafFound = true;
    return;
  }
  std::string entry;
  if (findEntry(resolved.directory, leaf, entry) == 0) {
    resolved.leaf = std::move(entry);
    resolved.leafFound = true;
  }
}

}  // namespace

ResolvedName resolveDosName(std::string_view name, bool findLeaf) {
  const NameParts parts = splitName(name);
  ResolvedName resolved;
  resolved.requestedLeaf.assign(parts.leaf);
  resolved.directoryError = resolveDirectories(parts, resolved);
  if (resolved.directoryError != 0 || !findLeaf) {
    resolved.leaf.assign(parts.leaf);
    return resolved;
  }
  findLeafEntry(parts.leaf, resolved);
  return resolved;
}

}  // namespace splintra::files
