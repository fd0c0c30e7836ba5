/*
 * Checks both errno mappings against one table, so a row pins the status for the file itself
 * beside the one for a directory part.
 */
#include "files/dos_status.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace splintra::files {
namespace {

TEST(DosStatusTest, ErrnoValuesMapToTheStatusesOfTheScan) {
  const struct {
    int errorNumber;
    Status status;
    // Differs from status in the ENOENT row alone: 2 for the file itself, 3 for a directory part.
    Status asDirectory;
  } cases[] = {
      {ENOENT, kFileNotFound, kPathNotFound},  {ENOTDIR, kPathNotFound, kPathNotFound},
      {EXDEV, kNotSameDevice, kNotSameDevice}, {EACCES, kAccessDenied, kAccessDenied},
      {ENOSPC, kAccessDenied, kAccessDenied},  {EIO, kAccessDenied, kAccessDenied},
      {ELOOP, kAccessDenied, kAccessDenied},   {0, kAccessDenied, kAccessDenied},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(statusFromErrno(c.errorNumber), c.status) << std::strerror(c.errorNumber);
    EXPECT_EQ(directoryStatus(c.errorNumber), c.asDirectory) << std::strerror(c.errorNumber);
  }
}

}  // namespace
}  // namespace splintra::files
