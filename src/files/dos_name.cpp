#include "files/dos_name.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "files/ascii_case.h"
#include "files/folder_names.h"

namespace splintra::files {

namespace {

bool isSeparator(char c) {
  return c == '/' || c == '\\';
}

bool isAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A name whose every component is there exactly as given resolves to itself, as the
// walk component by component would find it; one look at the whole path tells (links in the
// directory part followed, the leaf itself not). False (resolved untouched) when that look
// fails: the walk then finds what differs in case, or what is missing.
bool resolveExactly(const std::string& base, const std::vector<std::string_view>& components,
                    std::string_view leaf, bool findLeaf, ResolvedName& resolved) {
  std::string directory = base;
  for (std::string_view component : components) directory = joinPath(directory, component);
  const bool leafIsDirectory = leaf == "." || leaf == "..";
  struct stat st {};
  if (findLeaf && !leafIsDirectory) {
    if (::lstat(joinPath(directory, leaf).c_str(), &st) != 0) return false;
  } else if (::stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return false;
  }
  resolved.directory = std::move(directory);
  resolved.leaf.assign(leaf);
  resolved.leafFound = findLeaf;
  return true;
}

}  // namespace

std::string cleanDosName(std::string_view name) {
  const std::size_t nul = name.find('\0');
  if (nul != std::string_view::npos) name = name.substr(0, nul);
  if (name.size() > kMaxDosNameLength) name = name.substr(0, kMaxDosNameLength);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return std::string(name);
}

std::string joinPath(const std::string& directory, std::string_view component) {
  std::string path = directory;
  if (path.empty() || path.back() != '/') path += '/';
  path += component;
  return path;
}

std::string ResolvedName::path() const {
  return joinPath(directory, leaf);
}

std::string ResolvedName::requestedPath() const {
  return joinPath(directory, requestedLeaf);
}

namespace {

// A name taken apart: where it starts, its directory components and its leaf ("." for a
// name that ends in a separator or names nothing but a drive).
struct NameParts {
  bool absolute = false;
  std::vector<std::string_view> directories;
  std::string_view leaf = ".";
  std::string base() const { return absolute ? "/" : "."; }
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
// no directory (resolved.directory then the path up to it, and with it once it was found).
int resolveDirectories(FolderNames* names, const NameParts& parts, ResolvedName& resolved) {
  std::string directory = parts.base();
  int error = 0;
  for (const std::string_view component : parts.directories) {
    if (component == "." || component == "..") {
      directory = joinPath(directory, component);
      continue;
    }
    std::string entry;
    error = findEntry(names, directory, component, entry);
    if (error != 0) break;
    directory = joinPath(directory, entry);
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
void findLeafEntry(FolderNames* names, std::string_view leaf, ResolvedName& resolved) {
  resolved.leaf.assign(leaf);
  if (leaf == "." || leaf == "..") {
    resolved.leafFound = true;
    return;
  }
  std::string entry;
  if (findEntry(names, resolved.directory, leaf, entry) == 0) {
    resolved.leaf = std::move(entry);
    resolved.leafFound = true;
  }
}

}  // namespace

std::vector<std::string> ambiguousFolderPart(std::string_view name) {
  const NameParts parts = splitName(name);
  std::string directory = parts.base();
  for (const std::string_view component : parts.directories) {
    const std::string exact = joinPath(directory, component);
    struct stat st {};
    if (component == "." || component == ".." || ::lstat(exact.c_str(), &st) == 0) {
      directory = exact;
      continue;
    }
    std::vector<std::string> matches;
    if (DIR* dir = ::opendir(directory.c_str())) {
      while (const dirent* entry = ::readdir(dir)) {
        if (equalsIgnoringAsciiCase(entry->d_name, component)) matches.emplace_back(entry->d_name);
      }
      ::closedir(dir);
    }
    if (matches.size() != 1) {
      if (matches.size() < 2) return {};
      std::vector<std::string> paths;
      for (const std::string& match : matches) {
        std::string path = joinPath(directory, match);
        while (path.rfind("./", 0) == 0) path.erase(0, 2);
        paths.push_back(std::move(path));
      }
      std::sort(paths.begin(), paths.end());
      return paths;
    }
    directory = joinPath(directory, matches.front());
  }
  return {};
}

ResolvedName resolveDosName(std::string_view name, bool findLeaf, FolderNames* names) {
  const NameParts parts = splitName(name);
  ResolvedName resolved;
  resolved.requestedLeaf.assign(parts.leaf);
  if (!parts.directories.empty() &&
      resolveExactly(parts.base(), parts.directories, parts.leaf, findLeaf, resolved)) {
    return resolved;
  }
  resolved.directoryError = resolveDirectories(names, parts, resolved);
  if (resolved.directoryError != 0 || !findLeaf) {
    resolved.leaf.assign(parts.leaf);
    return resolved;
  }
  findLeafEntry(names, parts.leaf, resolved);
  return resolved;
}

}  // namespace splintra::files
