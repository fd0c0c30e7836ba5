#include "files/file_services.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "files/directory_scan.h"
#include "files/dos_name.h"

namespace splintra::files {

namespace {

// The only scan of the process; one operation uses it at a time.
DirectoryScan& theScan() {
  static DirectoryScan scan;
  return scan;
}

struct ErrnoStatus {
  int errorNumber;
  Status status;
};

// The DOS error number of a file system error. What is not listed is refused access.
constexpr ErrnoStatus kErrnoStatuses[] = {
    {ENOENT, kFileNotFound},    {ENOTDIR, kPathNotFound}, {EXDEV, kNotSameDevice},
    {EACCES, kAccessDenied},    {EPERM, kAccessDenied},   {EROFS, kAccessDenied},
    {EEXIST, kAccessDenied},    {EISDIR, kAccessDenied},  {EBUSY, kAccessDenied},
    {ENOTEMPTY, kAccessDenied},
};

Status statusFromErrno(int errorNumber) {
  for (const ErrnoStatus& entry : kErrnoStatuses) {
    if (entry.errorNumber == errorNumber) return entry.status;
  }
  return kAccessDenied;
}

// A missing or non-directory directory part is "path not found".
Status directoryStatus(int errorNumber) {
  if (errorNumber == ENOENT || errorNumber == ENOTDIR) return kPathNotFound;
  return statusFromErrno(errorNumber);
}

constexpr std::size_t kMatchNameField = 12;

// Moves oldPath to newPath unless newPath exists. Uses the file system's own no-replace
// rename where it offers one; elsewhere a hard link and unlink (which cannot replace
// either), and for what cannot be linked a rename after a check.
int renameWithoutReplacing(const std::string& oldPath, const std::string& newPath) {
#if defined(RENAME_NOREPLACE)
  if (::renameat2(AT_FDCWD, oldPath.c_str(), AT_FDCWD, newPath.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
#endif
  struct stat st {};
  if (::lstat(oldPath.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) {
    if (::link(oldPath.c_str(), newPath.c_str()) == 0) {
      if (::unlink(oldPath.c_str()) == 0) return 0;
      const int error = errno;
      ::unlink(newPath.c_str());
      return error;
    }
    if (errno == EEXIST || errno == EXDEV || errno == ENOENT || errno == ENOTDIR) return errno;
  }
  if (::lstat(newPath.c_str(), &st) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  if (::rename(oldPath.c_str(), newPath.c_str()) != 0) return errno;
  return 0;
}

}  // namespace

bool fileExists(std::string_view givenName) {
  const std::string name = cleanDosName(givenName);
  if (name.empty()) return false;
  const ResolvedName resolved = resolveDosName(name);
  if (resolved.directoryError != 0 || !resolved.leafFound) return false;
  // O_NONBLOCK: a FIFO or device under the name answers at once instead of waiting.
  const int fd = ::open(resolved.path().c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  const bool plain = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return plain;
}

Status findFirst(std::string_view givenPattern, std::int16_t attributeMask) {
  const std::string pattern = cleanDosName(givenPattern);
  if (pattern.empty()) return kEmptyPattern;
  DirectoryScan& scan = theScan();
  scan.release();
  const ResolvedName resolved = resolveDosName(pattern, /*findLeaf=*/false);
  if (resolved.directoryError != 0) return directoryStatus(resolved.directoryError);
  if (const int error = scan.start(resolved.directory, resolved.leaf, attributeMask); error != 0) {
    return directoryStatus(error);
  }
  return scan.current ? kSuccess : kNoMoreFiles;
}

Status findNext() {
  return theScan().advance() ? kSuccess : kNoMoreFiles;
}

int matchName(std::string& target) {
  if (target.size() < kMatchNameField) return -1;
  const DirectoryScan& scan = theScan();
  if (!scan.current) return 0;
  const std::string& name = scan.currentName();
  const std::size_t count = std::min(name.size(), kMatchNameField);
  std::copy_n(name.begin(), count, target.begin());
  return static_cast<int>(count);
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

  if (const int error = renameWithoutReplacing(from.path(), to.requestedPath()); error != 0) {
    return statusFromErrno(error);
  }
  return kSuccess;
}

int removeChars(std::string& text, std::string_view chars) {
  std::size_t length = text.size();
  if (length == 0 || chars.empty()) return static_cast<int>(length);
  // The text without the removed characters is built apart and laid over the front of
  // the text, so the positions from the new length on keep what they held.
  std::string kept = text;
  for (const char removed : chars) {
    kept.erase(std::remove(kept.begin(), kept.end(), removed), kept.end());
    if (kept.empty()) break;
  }
  std::copy(kept.begin(), kept.end(), text.begin());
  length = kept.size();
  return static_cast<int>(length);
}

}  // namespace splintra::files
