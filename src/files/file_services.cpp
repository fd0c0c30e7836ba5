#include "files/file_services.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "files/directory_scan.h"
#include "files/dos_name.h"
#include "files/fatal_error.h"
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
Status findFirst(std::string_view givenPattern, std::int16_t attributeMask) {
  const std::string pattern = cleanDosName(givenPattern);
  if (pattern.empty()) return kEmptyPattern;
  DirectoryScan& scan = theScan();
  scan.release();
  const ResolvedName resolved = resolveDosName(pattern, /*findLeaf=*/false);
  if (resolved.directoryError != 0) return directoryStatus(resolved.directoryError);
  // A directory that cannot be listed (or stops being readable halfway) is no "no more files":
  // a caller would delete or count from a set it never saw.
  if (const int error = scan.start(resolved.directory, resolved.leaf, attributeMask); error != 0) {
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

bool fileExists(std::string_view givenName) {
  const std::string name = cleanDosName(givenName);
  if (name.empty()) return false;
  const ResolvedName resolved = resolveDosName(name);
  if (resolved.directoryError != 0 || !resolved.leafFound) return false;
  // O_NONBLOCK: a FIFO or device under the name answers at once instead of waiting.
  const UniqueFd fd(::open(resolved.path().c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) return false;
  struct stat st {};
  return ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<std::string> matchingNames(std::string_view pattern, std::int16_t attributeMask) {
  std::vector<std::string> names;
  for (Status status = findFirst(pattern, attributeMask); status == kSuccess; status = findNext()) {
    // Delivered names are DOS names, at most 12 characters: none is cut short here.
    std::string target(kMatchNameField, ' ');
    names.push_back(target.substr(0, static_cast<std::size_t>(matchName(target))));
  }
  return names;
}

int countMatches(std::string_view givenPattern, std::int16_t attributeMask) {
  const std::string pattern = cleanDosName(givenPattern);
  if (pattern.empty()) return 0;
  const ResolvedName resolved = resolveDosName(pattern, /*findLeaf=*/false);
  if (resolved.directoryError != 0) return 0;
  int count = 0;
  const auto countName = [&](std::string_view name) {
    if (!dosWildcardMatch(resolved.leaf, name)) return;
    const std::string path = resolved.directory + "/" + std::string(name);
    struct stat followed {};
    if (::stat(path.c_str(), &followed) == 0 &&
        passesAttributeMask(dosAttributes(name, followed), attributeMask)) {
      ++count;
    }
  };
  if (visitKeptNames(resolved.directory, countName)) return count;
  DirectoryScan scan;
  if (const int error = scan.start(resolved.directory, resolved.leaf, attributeMask); error != 0) {
    raiseFileError(error, folderName(resolved.directory));
  }
  return static_cast<int>(scan.matches.size());
}

Status deleteFile(std::string_view givenName) {
  const std::string name = cleanDosName(givenName);
  if (name.empty()) return kFileNotFound;
  const ResolvedName resolved = resolveDosName(name);
  if (resolved.directoryError != 0) return directoryStatus(resolved.directoryError);
  if (!resolved.leafFound) return kFileNotFound;
  const std::string path = resolved.path();
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return statusFromErrno(errno);
  // DOS deletes no directory and no read-only file, whoever asks.
  if (S_ISDIR(st.st_mode)) return kAccessDenied;
  if (!S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0) return kAccessDenied;
  if (::unlink(path.c_str()) != 0) return statusFromErrno(errno);
  noteEntryChange(resolved.directory, resolved.leaf, "");
  return kSuccess;
}

Status renameFile(std::string_view givenOld, std::string_view givenNew) {
  const std::string oldName = cleanDosName(givenOld);
  const std::string newName = cleanDosName(givenNew);
  if (oldName.empty() || newName.empty()) return kFileNotFound;

  const ResolvedName from = resolveDosName(oldName);
  if (from.directoryError != 0) return directoryStatus(from.directoryError);
  if (!from.leafFound || from.leaf == "." || from.leaf == "..") return kFileNotFound;

  // A name taken in any letter case is never replaced (that includes the old name itself).
  const ResolvedName to = resolveDosName(newName);
  if (to.directoryError != 0) return directoryStatus(to.directoryError);
  if (to.leafFound) return kAccessDenied;

  if (const int error = renameNoReplace(from.path(), to.requestedPath()); error != 0) {
    return statusFromErrno(error);
  }
  if (from.directory == to.directory) {
    noteEntryChange(from.directory, from.leaf, to.requestedLeaf);
  } else {
    noteEntryChange(from.directory, from.leaf, "");
    noteEntryChange(to.directory, "", to.requestedLeaf);
  }
  return kSuccess;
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
