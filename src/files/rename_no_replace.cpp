/*
 * Tries the kernel's no-replace rename where it is defined, then a hard link with unlink, then a
 * lookup and plain rename, stopping at the first that settles the outcome.
 */
#include "files/rename_no_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace splintra::files {

int renameNoReplace(const std::string& oldPath, const std::string& newPath) {
#if defined(RENAME_NOREPLACE)
  if (::renameat2(AT_FDCWD, oldPath.c_str(), AT_FDCWD, newPath.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  // EINVAL: the file system has no no-replace rename.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
#endif
  return renameByLink(oldPath, newPath);
}

int renameByLink(const std::string& oldPath, const std::string& newPath) {
  struct stat st {};
  // lstat looks at a symbolic link itself, so a dangling one can still be moved.
  if (::lstat(oldPath.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) {
    if (::link(oldPath.c_str(), newPath.c_str()) == 0) {
      if (::unlink(oldPath.c_str()) == 0) return 0;
      // Kept because the next unlink may change errno.
      const int error = errno;
      ::unlink(newPath.c_str());  // back to one name
      return error;
    }
    // Errors such as EPERM, from a file system without hard links, go on to the check.
    if (errno == EEXIST || errno == EXDEV || errno == ENOENT || errno == ENOTDIR) return errno;
  }
  if (::lstat(newPath.c_str(), &st) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  if (::rename(oldPath.c_str(), newPath.c_str()) != 0) return errno;
  return 0;
}

}  // namespace splintra::files
