/*
 * Maps errno values to DOS statuses; directory errors take the missing-part case first and leave
 * the rest to the general switch.
 */
#include "files/dos_status.h"

#include <cerrno>

namespace splintra::files {

Status statusFromErrno(int errorNumber) {
  switch (errorNumber) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EXDEV:
      return kNotSameDevice;
    // Errno 0 lands here too, so a caller must test for success first.
    default:
      return kAccessDenied;
  }
}

Status directoryStatus(int errorNumber) {
  return errorNumber == ENOENT || errorNumber == ENOTDIR ? kPathNotFound
                                                         : statusFromErrno(errorNumber);
}

}  // namespace splintra::files
