/*
 * Pins the errno table through its four lookup functions. The first test runs each errno through
 * the failure and status lookups, including values that have no row and so exercise the fallbacks.
 * The second covers the directory variants, both where they override the table and where they
 * defer to it.
 */
#include "files/error_vocabulary.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace splintra::files {
namespace {

// One table tells both: the failure the user is shown and the DOS status the file services
// give.
TEST(ErrorVocabularyTest, ErrnoValuesMapToTheFailuresAndStatusesTheUserKnows) {
  // ELOOP, ENAMETOOLONG, EBADF and EINVAL have no row in the table, so they test the defaults;
  // EXDEV and ENOTEMPTY do have rows, which name SystemError outright.
  const struct {
    int errorNumber;
    Failure failure;
    Status status;
  } cases[] = {
      {ENOENT, Failure::FileNotFound, kFileNotFound},
      {ENOTDIR, Failure::PathNotFound, kPathNotFound},
      {EACCES, Failure::PermissionDenied, kAccessDenied},
      {EPERM, Failure::PermissionDenied, kAccessDenied},
      {EROFS, Failure::PermissionDenied, kAccessDenied},
      {EEXIST, Failure::PermissionDenied, kAccessDenied},
      {EISDIR, Failure::PermissionDenied, kAccessDenied},
      {EBUSY, Failure::PermissionDenied, kAccessDenied},
      {ETXTBSY, Failure::PermissionDenied, kAccessDenied},
      {ENOSPC, Failure::DiskFull, kAccessDenied},
      {EDQUOT, Failure::DiskFull, kAccessDenied},
      {EFBIG, Failure::DiskFull, kAccessDenied},
      {EMFILE, Failure::TooManyFiles, kAccessDenied},
      {ENFILE, Failure::TooManyFiles, kAccessDenied},
      {ENOMEM, Failure::OutOfMemory, kAccessDenied},
      {EIO, Failure::DeviceIoError, kAccessDenied},
      {0, Failure::DeviceIoError, kAccessDenied},
      // What the vocabulary has no name for is told in the C library's words.
      {EXDEV, Failure::SystemError, kNotSameDevice},
      {ENOTEMPTY, Failure::SystemError, kAccessDenied},
      {ELOOP, Failure::SystemError, kAccessDenied},
      {ENAMETOOLONG, Failure::SystemError, kAccessDenied},
      {EBADF, Failure::SystemError, kAccessDenied},
      {EINVAL, Failure::SystemError, kAccessDenied},
  };
  // The checks do not stop the loop, so one run reports every row that is wrong, with strerror
  // naming its errno.
  for (const auto& c : cases) {
    EXPECT_EQ(failureFromErrno(c.errorNumber), c.failure) << std::strerror(c.errorNumber);
    EXPECT_EQ(statusFromErrno(c.errorNumber), c.status) << std::strerror(c.errorNumber);
  }
  EXPECT_EQ(failureText(Failure::DiskFull), "Disk full");
  EXPECT_EQ(failureText(Failure::LineTooLong), "Line too long");
}

// ENOENT is the telling value here: it is FileNotFound for a file but PathNotFound for a directory
// part, while ENOTDIR is PathNotFound by either route.
TEST(ErrorVocabularyTest, AMissingDirectoryPartIsPathNotFoundAndStatusesMapBack) {
  for (const int error : {ENOENT, ENOTDIR}) {
    EXPECT_EQ(directoryFailure(error), Failure::PathNotFound);
    EXPECT_EQ(directoryStatus(error), kPathNotFound);
  }
  EXPECT_EQ(directoryFailure(EACCES), Failure::PermissionDenied);
  EXPECT_EQ(directoryStatus(EACCES), kAccessDenied);
  // No row and no missing part: the error passes through both checks to the SystemError default.
  EXPECT_EQ(directoryFailure(ELOOP), Failure::SystemError);
}

}  // namespace
}  // namespace splintra::files
