/*
 * Turns a name into a resolved one before an open, and vets the descriptor after it. Failures are
 * raised, not returned. The functions share no state between calls.
 */
#include "files/opened_name.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>

#include "files/ascii_case.h"
#include "files/dos_name.h"
#include "files/fatal_error.h"

namespace splintra::files {

ResolvedName resolveOrRaise(const std::string& name, FolderNames* names) {
  if (name.empty()) raiseFatal(process::Failure::FileNotFound, name);
  ResolvedName resolved = resolveDosName(name, true, names);
  if (resolved.directoryError != 0)
    raiseFatal(process::directoryFailure(resolved.directoryError), name);
  return resolved;
}

bool isReadOnly(const struct stat& st) {
  return (st.st_mode & S_IWUSR) == 0;
}

std::string shownName(const ResolvedName& resolved, const std::string& given) {
  std::string onDisk = resolved.path();
  // An on-disk ./DOCS/A.TXT and a given c:docs\a.txt come down to the same text but for case, so
  // DOCS/A.TXT is shown.
  if (onDisk.starts_with("./")) onDisk.erase(0, 2);
  std::string typed = given;
  if (typed.size() >= 2 && typed[1] == ':' &&
      ((typed[0] >= 'a' && typed[0] <= 'z') || (typed[0] >= 'A' && typed[0] <= 'Z'))) {
    typed.erase(0, 2);
  }
  std::replace(typed.begin(), typed.end(), '\\', '/');
  return equalsIgnoringAsciiCase(onDisk, typed) ? onDisk : given;
}

struct stat settleRegularFile(int fd, const std::string& name) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) raiseFileError(errno, name);
  if (!S_ISREG(st.st_mode)) raiseFatal(process::Failure::PermissionDenied, name);
  const int flags = ::fcntl(fd, F_GETFL);
  // Only O_NONBLOCK is cleared; other status flags, such as O_APPEND, stay as the file was opened
  // with.
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return st;
}

}  // namespace splintra::files
