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
// usual meaning. A job's lookups find names ignoring case from the job's folder names
// (folder_names.h); without them, each such lookup lists its directory for itself.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace splintra::files {

class FolderNames;  // files/folder_names.h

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

// The host path of component in directory.
std::string joinPath(const std::string& directory, std::string_view component);

// The first folder part of name that is not on disk as given but matches more than one
// entry of its folder without regard to case: the paths of all of them, sorted. Empty when
// every folder part is on disk as given or matches one entry at most.
std::vector<std::string> ambiguousFolderPart(std::string_view name);

// Resolves a name already cleaned by cleanDosName. With findLeaf false only the directory
// part is looked up (for a wildcard pattern); the leaf stays as given and not found. Names
// found ignoring case come from names, the job's folder names, when given.
ResolvedName resolveDosName(std::string_view cleanedName, bool findLeaf = true,
                            FolderNames* names = nullptr);

}  // namespace splintra::files
