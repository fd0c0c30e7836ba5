#include "files/file_services.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "files/ascii_case.h"
#include "files/directory_listing.h"
#include "files/directory_scan.h"
#include "files/dos_name.h"
#include "files/dos_status.h"
#include "files/fatal_error.h"
#include "files/folder_names.h"
#include "files/host_file.h"
#include "files/rename_no_replace.h"
#include "files/unique_fd.h"
#include "files/wildcard.h"

namespace splintra::files {

namespace {

// The only scan of the process; one operation uses it at a time.
DirectoryScan& theScan() {
  static DirectoryScan scan;
  return scan;
}

constexpr std::size_t kMatchNameField = 12;

// The characters of a wildcard pattern before its first wildcard or dot (at most the 8 of
// a name's first part): every name the pattern matches begins with them, ignoring case.
std::string_view literalStart(std::string_view pattern) {
  const std::size_t end = std::min(pattern.find_first_of("*?."), std::size_t{8});
  return pattern.substr(0, std::min(end, pattern.size()));
}

bool startsWithIgnoringCase(std::string_view name, std::string_view start) {
  return name.size() >= start.size() &&
         equalsIgnoringAsciiCase(name.substr(0, start.size()), start);
}

// A directory as a host path the user can find: relative ones from the current directory.
std::string folderName(const std::string& directory) {
  if (directory != "." && directory.rfind("./", 0) != 0) return directory;
  std::string name = currentFolderPath();
  if (name == ".") return directory;
  if (directory.size() > 2) {
    if (name.back() != '/') name += '/';
    name += directory.substr(2);
  }
  return name;
}

// The scan's three services, in the shapes DOS gives them; matchingNames is their one caller.
// A directory that cannot be listed, or whose listing fails part-way, is a fatal error
// naming the directory (FatalError): the set it holds is unknown, and nothing may be
// deleted or counted from it. A missing directory part stays the status 3.
Status findFirst(std::string_view givenPattern, std::int16_t attributeMask, FolderNames* names) {
  const std::string pattern = cleanDosName(givenPattern);
  if (pattern.empty()) return kEmptyPattern;
  DirectoryScan& scan = theScan();
  scan.release();
  const ResolvedName resolved = resolveDosName(pattern, /*findLeaf=*/false, names);
  if (resolved.directoryError != 0) return directoryStatus(resolved.directoryError);
  // A directory that cannot be listed (or stops being readable halfway) is no "no more files":
  // a caller would delete or count from a set it never saw.
  if (const int error = scan.start(resolved.directory, resolved.leaf, attributeMask, names);
      error != 0) {
    raiseFileError(error, folderName(resolved.directory));
  }
  return scan.current ? kSuccess : kNoMoreFiles;
}

Status findNext() {
  return theScan().advance() ? kSuccess : kNoMoreFiles;
}

// Writes the current match's NAME.EXT over the first characters of target (at least 12
// characters long); gives the count written, 0 with no current match, -1 for a short target.
int matchName(std::string& target) {
  if (target.size() < kMatchNameField) return -1;
  const DirectoryScan& scan = theScan();
  if (!scan.current) return 0;
  const std::string& name = scan.currentName();
  const std::size_t count = std::min(name.size(), kMatchNameField);
  std::copy_n(name.begin(), count, target.begin());
  return static_cast<int>(count);
}

}  // namespace

bool fileExists(std::string_view givenName, FolderNames* names) {
  const std::string name = cleanDosName(givenName);
  if (name.empty()) return false;
  const ResolvedName resolved = resolveDosName(name, true, names);
  if (resolved.directoryError != 0 || !resolved.leafFound) return false;
  // O_NONBLOCK: a FIFO or device under the name answers at once instead of waiting.
  const UniqueFd fd(::open(resolved.path().c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) return false;
  struct stat st {};
  return ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<std::string> matchingNames(std::string_view pattern, std::int16_t attributeMask,
                                       FolderNames* names) {
  std::vector<std::string> delivered;
  for (Status status = findFirst(pattern, attributeMask, names); status == kSuccess;
       status = findNext()) {
    // Delivered names are DOS names, at most 12 characters: none is cut short here.
    std::string target(kMatchNameField, ' ');
    delivered.push_back(target.substr(0, static_cast<std::size_t>(matchName(target))));
  }
  return delivered;
}

int countMatches(std::string_view givenPattern, std::int16_t attributeMask, FolderNames* names) {
  const std::string pattern = cleanDosName(givenPattern);
  if (pattern.empty()) return 0;
  const ResolvedName resolved = resolveDosName(pattern, /*findLeaf=*/false, names);
  if (resolved.directoryError != 0) return 0;
  int count = 0;
  // Kept names are many in a crowded folder: most are passed over by their first characters.
  const std::string_view start = literalStart(resolved.leaf);
  const DosPattern wanted(resolved.leaf);
  const auto countName = [&](std::string_view name, unsigned char type) {
    if (!startsWithIgnoringCase(name, start) || !wanted.matches(name)) return;
    std::int16_t attributes = 0;
    if (!dosAttributesOfType(name, type, attributes)) {
      const std::string path = resolved.directory + "/" + std::string(name);
      struct stat followed {};
      if (::stat(path.c_str(), &followed) != 0) return;
      attributes = dosAttributes(name, followed);
    }
    if (passesAttributeMask(attributes, attributeMask)) ++count;
  };
  if (visitKeptNames(names, resolved.directory, resolved.leaf, countName)) return count;
  DirectoryScan scan;
  if (const int error = scan.start(resolved.directory, resolved.leaf, attributeMask, names);
      error != 0) {
    raiseFileError(error, folderName(resolved.directory));
  }
  return static_cast<int>(scan.matches.size());
}

process::FileOutcome deleteFile(std::string_view givenName, FolderNames* names) {
  const std::string name = cleanDosName(givenName);
  if (name.empty()) return process::FileOutcome::ofErrno(ENOENT);
  const ResolvedName resolved = resolveDosName(name, true, names);
  if (resolved.directoryError != 0)
    return process::FileOutcome::ofDirectory(resolved.directoryError);
  if (!resolved.leafFound) return process::FileOutcome::ofErrno(ENOENT);
  const std::string path = resolved.path();
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return process::FileOutcome::ofErrno(errno);
  // DOS deletes no directory and no read-only file, whoever asks.
  if (S_ISDIR(st.st_mode)) return process::FileOutcome::ofErrno(EISDIR);
  if (!S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0)
    return process::FileOutcome::ofErrno(EACCES);
  if (::unlink(path.c_str()) != 0) return process::FileOutcome::ofErrno(errno);
  noteEntryChange(names, resolved.directory, resolved.leaf, "");
  return process::FileOutcome::done();
}

process::FileOutcome renameFile(std::string_view givenOld, std::string_view givenNew,
                                FolderNames* names) {
  const std::string oldName = cleanDosName(givenOld);
  const std::string newName = cleanDosName(givenNew);
  if (oldName.empty() || newName.empty()) return process::FileOutcome::ofErrno(ENOENT);

  const ResolvedName from = resolveDosName(oldName, true, names);
  if (from.directoryError != 0) return process::FileOutcome::ofDirectory(from.directoryError);
  if (!from.leafFound || from.leaf == "." || from.leaf == "..")
    return process::FileOutcome::ofErrno(ENOENT);

  // A name taken in any letter case is never replaced (that includes the old name itself).
  const ResolvedName to = resolveDosName(newName, true, names);
  if (to.directoryError != 0) return process::FileOutcome::ofDirectory(to.directoryError);
  if (to.leafFound) return process::FileOutcome::ofErrno(EEXIST);

  if (const int error = renameNoReplace(from.path(), to.requestedPath()); error != 0) {
    return process::FileOutcome::ofErrno(error);
  }
  if (from.directory == to.directory) {
    noteEntryChange(names, from.directory, from.leaf, to.requestedLeaf);
  } else {
    noteEntryChange(names, from.directory, from.leaf, "");
    noteEntryChange(names, to.directory, "", to.requestedLeaf);
  }
  return process::FileOutcome::done();
}

int removeChars(std::string& text, std::string_view chars) {
  if (text.empty() || chars.empty()) return static_cast<int>(text.size());
  // The text without the removed characters is built apart and laid over the front of
  // the text, so the positions from the new length on keep what they held.
  std::string kept = text;
  for (const char removed : chars) {
    kept.erase(std::remove(kept.begin(), kept.end(), removed), kept.end());
    if (kept.empty()) break;
  }
  std::copy(kept.begin(), kept.end(), text.begin());
  return static_cast<int>(kept.size());
}

}  // namespace splintra::files

namespace splintra::files {

namespace {

EntryKind kindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::PlainFile;
  if (S_ISDIR(mode)) return EntryKind::Folder;
  return EntryKind::Special;
}

// The kind of a listed entry: from its type where the listing gives one, else looked at.
// None when the entry has gone since it was listed.
std::optional<EntryKind> kindOf(int directoryFd, const char* name, unsigned char type) {
  switch (type) {
    case DT_REG:
      return EntryKind::PlainFile;
    case DT_DIR:
      return EntryKind::Folder;
    case DT_FIFO:
    case DT_SOCK:
    case DT_CHR:
    case DT_BLK:
      return EntryKind::Special;
    default:
      break;
  }
  struct stat st {};
  if (::fstatat(directoryFd, name, &st, 0) == 0) return kindOfMode(st.st_mode);
  if (::fstatat(directoryFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    return EntryKind::Dangling;
  }
  return std::nullopt;
}

}  // namespace

std::vector<MatchingEntry> listMatchingEntries(std::string_view givenPattern, FolderNames& names) {
  std::vector<MatchingEntry> entries;
  const std::string pattern = cleanDosName(givenPattern);
  if (pattern.empty()) return entries;
  const ResolvedName resolved = resolveDosName(pattern, /*findLeaf=*/false, &names);
  if (resolved.directoryError != 0) return entries;
  ListedNames listed(&names, resolved.leaf, resolved.directory);
  const std::string_view start = literalStart(resolved.leaf);
  const DosPattern wanted(resolved.leaf);
  struct stat identity {};
  const int error = names.listing().list(
      resolved.directory, identity, [&](std::string_view name, unsigned char type) {
        if (!startsWithIgnoringCase(name, start) || !wanted.matches(name)) return;
        listed.add(name, type);
        // A wanted name is a DOS name: no NUL within it, so it ends the path.
        if (const std::optional<EntryKind> kind =
                kindOf(AT_FDCWD, joinPath(resolved.directory, name).c_str(), type)) {
          entries.push_back({std::string(name), *kind});
        }
      });
  if (error != 0) raiseFatal(process::failureFromErrno(error), folderName(resolved.directory));
  listed.complete(identity);
  return entries;
}

std::vector<MatchingEntry> listCurrentFolderWhere(int folderFd, std::string_view prefix,
                                                  std::size_t shortest,
                                                  bool (*wanted)(std::string_view prefix,
                                                                 std::string_view name)) {
  std::vector<MatchingEntry> entries;
  UniqueFd own;
  if (folderFd < 0) {
    own.reset(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!own) raiseFatal(process::failureFromErrno(errno), folderName("."));
    folderFd = own.get();
  }
  const AsciiCasePrefix start(prefix);
  DirectoryEntries listing(folderFd);
  DirectoryEntries::Entry entry;
  while (listing.nextBeginningWith(start, entry)) {
    const std::string_view name = entry.name;
    if (name.size() < shortest || !wanted(prefix, name)) continue;
    if (const std::optional<EntryKind> kind = kindOf(folderFd, name.data(), entry.type)) {
      entries.push_back({std::string(name), *kind});
    }
  }
  if (listing.error() != 0) raiseFatal(process::failureFromErrno(listing.error()), folderName("."));
  return entries;
}

std::optional<FileKey> identifyFile(std::string_view name, FolderNames* names) {
  const ResolvedName resolved = resolveDosName(cleanDosName(name), true, names);
  if (resolved.directoryError != 0 || !resolved.leafFound) return std::nullopt;
  struct stat info {};
  if (::stat(resolved.path().c_str(), &info) != 0) return std::nullopt;
  return FileKey{info.st_dev, info.st_ino};
}

std::optional<FileKey> identifyOpenFile(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  return FileKey{info.st_dev, info.st_ino};
}

bool isReadOnlyFile(std::string_view name) {
  const ResolvedName resolved = resolveDosName(cleanDosName(name));
  if (resolved.directoryError != 0 || !resolved.leafFound) return false;
  struct stat st {};
  return ::lstat(resolved.path().c_str(), &st) == 0 && !S_ISLNK(st.st_mode) &&
         (st.st_mode & S_IWUSR) == 0;
}

bool noEntryNamed(std::string_view name, FolderNames* names) {
  const ResolvedName resolved = resolveDosName(cleanDosName(name), true, names);
  struct stat st {};
  return resolved.directoryError == 0 && !resolved.leafFound &&
         ::lstat(resolved.path().c_str(), &st) != 0 && errno == ENOENT;
}

std::vector<std::string> namesIgnoringCase(const std::string& folder, std::string_view name) {
  std::vector<std::string> names;
  DirectoryListing dir(openDirectoryListing(folder.c_str()));
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (equalsIgnoringAsciiCase(entry->d_name, name)) names.emplace_back(entry->d_name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace splintra::files
