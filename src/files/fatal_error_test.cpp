/*
 * Checks the text and the kept fields of a fatal error. One error is built straight from a
 * failure, the others from errno values in a table, and the raise functions are called to see that
 * they throw. The wanted messages are spelled out in full, so a change of wording, order or
 * quoting shows here.
 */
#include "files/fatal_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace splintra::files {
namespace {

TEST(FatalErrorTest, NamesTheFailureAndTheFile) {
  const FatalError error(process::Failure::DiskFull, "ABC001.ASC");
  EXPECT_STREQ(error.what(), "Disk full: ABC001.ASC");
  EXPECT_EQ(error.failure(), process::Failure::DiskFull);
  EXPECT_EQ(error.fileName(), "ABC001.ASC");
  EXPECT_EQ(error.errorNumber(), 0);
  EXPECT_EQ(error.messageNaming("report.txt"), "Disk full: report.txt");
  EXPECT_THROW(raiseFatal(process::Failure::LineTooLong, "IN.TXT"), FatalError);
}

// The vocabulary's failures name the file after the failure; what it has no name for names
// the file first, then the C library's words. A name with control bytes is quoted.
TEST(FatalErrorTest, ErrorsFromErrnoAreToldInTheVocabularyOrInTheCLibrarysWords) {
  // ENOSPC has a name in the vocabulary, so its row reads "Disk full: OUT" and errorNumber() gives
  // 0. ELOOP has none: it becomes SystemError, the file comes first and the errno is kept.
  const struct {
    int errorNumber;
    std::string name;
    const char* message;
    process::Failure failure;
  } cases[] = {
      {ENOENT, "IN.TXT", "File not found: IN.TXT", process::Failure::FileNotFound},
      {ENOSPC, "OUT", "Disk full: OUT", process::Failure::DiskFull},
      {EIO, "IN.TXT", "Device I/O error: IN.TXT", process::Failure::DeviceIoError},
      {ELOOP, "loop1", "loop1: Too many levels of symbolic links", process::Failure::SystemError},
      {EBADF, "standard input", "standard input: Bad file descriptor",
       process::Failure::SystemError},
      {EACCES, "a\nb", "Permission denied: $'a\\nb'", process::Failure::PermissionDenied},
      {ENAMETOOLONG, "x\x1b", "$'x\\e': File name too long", process::Failure::SystemError},
  };
  for (const auto& c : cases) {
    const FatalError error = FatalError::fromErrno(c.errorNumber, c.name);
    EXPECT_STREQ(error.what(), c.message);
    EXPECT_EQ(error.failure(), c.failure) << c.message;
    EXPECT_EQ(error.fileName(), c.name);
    EXPECT_EQ(error.errorNumber(), c.failure == process::Failure::SystemError ? c.errorNumber : 0);
  }
  try {
    // The error is raised with a descriptor path; messageNaming composes the line afresh from the
    // kept failure and errno, with "loop1" in place of that path.
    raiseFileError(ELOOP, "/proc/self/fd/3");
    ADD_FAILURE() << "nothing raised";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.messageNaming("loop1"), "loop1: Too many levels of symbolic links");
  }
}

}  // namespace
}  // namespace splintra::files
