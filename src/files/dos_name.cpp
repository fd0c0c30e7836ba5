#include "files/dos_name.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

namespace splintra::files {

namespace {

char asciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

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

// The directory stream kept while a DirectoryListingSession lives, and the directory it
// lists (device and inode, fixed when it was opened).
struct KeptListing {
  int sessions = 0;
  DIR* stream = nullptr;
  dev_t device = 0;
  ino_t inode = 0;

  void drop() {
    if (stream != nullptr) ::closedir(stream);
    stream = nullptr;
  }
};

KeptListing& keptListing() {
  static KeptListing kept;
  return kept;
}

// A stream listing directory from its first entry: outside a session a new one; in a
// session the kept one rewound when it lists the directory the path names now, else a new
// one that is kept in its place. nullptr when the directory cannot be listed.
DIR* openListing(const std::string& directory) {
  KeptListing& kept = keptListing();
  if (kept.sessions == 0) return ::opendir(directory.c_str());
  struct stat now {};
  if (::stat(directory.c_str(), &now) != 0) return nullptr;
  if (kept.stream != nullptr && now.st_dev == kept.device && now.st_ino == kept.inode) {
    ::rewinddir(kept.stream);
    return kept.stream;
  }
  kept.drop();
  DIR* stream = ::opendir(directory.c_str());
  struct stat opened {};
  if (stream != nullptr && ::fstat(::dirfd(stream), &opened) == 0) {
    kept.stream = stream;
    kept.device = opened.st_dev;
    kept.inode = opened.st_ino;
  }
  return stream;
}

void closeListing(DIR* stream) {
  if (stream != keptListing().stream) ::closedir(stream);
}

// Finds component in directory: the exact entry, else the first equal ignoring case.
// Gives 0 and sets found, or an errno (ENOENT when no entry matches).
int findEntry(const std::string& directory, std::string_view component, std::string& found) {
  struct stat st {};
  const std::string exact = join(directory, component);
  if (::fstatat(AT_FDCWD, exact.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    found.assign(component);
    return 0;
  }
  if (errno != ENOENT) return errno;

  DIR* dir = openListing(directory);
  if (dir == nullptr) return ENOENT;  // cannot be listed: only the exact name could be found
  int result = ENOENT;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view entryName(entry->d_name);
    if (entryName == "." || entryName == "..") continue;
    if (equalsIgnoringAsciiCase(entryName, component)) {
      found.assign(entryName);
      result = 0;
      break;
    }
  }
  closeListing(dir);
  return result;
}

}  // namespace

DirectoryListingSession::DirectoryListingSession() {
  ++keptListing().sessions;
}

DirectoryListingSession::~DirectoryListingSession() {
  KeptListing& kept = keptListing();
  if (--kept.sessions == 0) kept.drop();
}

std::string cleanDosName(std::string_view name) {
  const std::size_t nul = name.find('\0');
  if (nul != std::string_view::npos) name = name.substr(0, nul);
  if (name.size() > kMaxDosNameLength) name = name.substr(0, kMaxDosNameLength);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return std::string(name);
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (asciiUpper(a[i]) != asciiUpper(b[i])) return false;
  }
  return true;
}

std::string ResolvedName::path() const {
  return join(directory, leaf);
}

std::string ResolvedName::requestedPath() const {
  return join(directory, requestedLeaf);
}

ResolvedName resolveDosName(std::string_view name, bool findLeaf) {
  ResolvedName resolved;

  if (name.size() >= 2 && isAsciiLetter(name[0]) && name[1] == ':') name.remove_prefix(2);
  const bool absolute = !name.empty() && isSeparator(name.front());
  const bool endsInSeparator = !name.empty() && isSeparator(name.back());

  std::vector<std::string_view> components;
  std::size_t start = 0;
  while (start < name.size()) {
    std::size_t end = start;
    while (end < name.size() && !isSeparator(name[end])) ++end;
    if (end > start) components.push_back(name.substr(start, end - start));
    start = end + 1;
  }

  std::string_view leaf = ".";
  if (!components.empty() && !endsInSeparator) {
    leaf = components.back();
    components.pop_back();
  }

  resolved.requestedLeaf.assign(leaf);
  std::string directory = absolute ? "/" : ".";
  for (std::string_view component : components) {
    if (component == "." || component == "..") {
      directory = join(directory, component);
      continue;
    }
    std::string entry;
    if (int error = findEntry(directory, component, entry); error != 0) {
      resolved.directoryError = error;
      resolved.directory = std::move(directory);
      resolved.leaf.assign(leaf);
      return resolved;
    }
    directory = join(directory, entry);
    struct stat st {};
    if (::stat(directory.c_str(), &st) != 0) {
      resolved.directoryError = errno;  // a dangling link in the directory part: ENOENT
      resolved.directory = std::move(directory);
      resolved.leaf.assign(leaf);
      return resolved;
    }
    if (!S_ISDIR(st.st_mode)) {
      resolved.directoryError = ENOTDIR;
      resolved.directory = std::move(directory);
      resolved.leaf.assign(leaf);
      return resolved;
    }
  }

  resolved.directory = std::move(directory);
  if (!findLeaf) {
    resolved.leaf.assign(leaf);
    return resolved;
  }
  if (leaf == "." || leaf == "..") {
    resolved.leaf.assign(leaf);
    resolved.leafFound = true;
    return resolved;
  }
  std::string entry;
  if (findEntry(resolved.directory, leaf, entry) == 0) {
    resolved.leaf = std::move(entry);
    resolved.leafFound = true;
  } else {
    resolved.leaf.assign(leaf);
  }
  return resolved;
}

}  // namespace splintra::files
