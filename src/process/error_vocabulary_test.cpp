/*
 * Checks the mapping from errno to failure, its directory and folder variants, and the wording and
 * word order built on them. The tests call the functions directly and share no state, so they can
 * run in any order. Texts expected for an errno are glibc's English ones, compared exactly.
 */
#include "process/error_vocabulary.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace splintra::process {
namespace {

// Pairs each errno with its failure, including some with no row in the table, such as ELOOP and
// EBADF, which must fall back to SystemError.
TEST(ErrorVocabularyTest, ErrnoValuesMapToTheFailuresTheUserKnows) {
  const struct {
    int errorNumber;
    Failure failure;
  } cases[] = {
      {ENOENT, Failure::FileNotFound},
      {ENOTDIR, Failure::PathNotFound},
      {EACCES, Failure::PermissionDenied},
      {EPERM, Failure::PermissionDenied},
      {EROFS, Failure::PermissionDenied},
      {EEXIST, Failure::PermissionDenied},
      {EISDIR, Failure::PermissionDenied},
      {EBUSY, Failure::PermissionDenied},
      {ETXTBSY, Failure::PermissionDenied},
      {ENOSPC, Failure::DiskFull},
      {EDQUOT, Failure::DiskFull},
      {EFBIG, Failure::DiskFull},
      {EMFILE, Failure::TooManyFiles},
      {ENFILE, Failure::TooManyFiles},
      {ENOMEM, Failure::OutOfMemory},
      {EIO, Failure::DeviceIoError},
      {0, Failure::DeviceIoError},
      // What the vocabulary has no name for is told in the C library's words.
      {EXDEV, Failure::SystemError},
      {ENOTEMPTY, Failure::SystemError},
      {ELOOP, Failure::SystemError},
      {ENAMETOOLONG, Failure::SystemError},
      {EBADF, Failure::SystemError},
      {EINVAL, Failure::SystemError},
  };
  for (const auto& c : cases) {
    // EXPECT lets the loop go on after a mismatch, and the streamed strerror text tells which
    // errno failed.
    EXPECT_EQ(failureFromErrno(c.errorNumber), c.failure) << std::strerror(c.errorNumber);
  }
  EXPECT_EQ(failureText(Failure::DiskFull), "Disk full");
  EXPECT_EQ(failureText(Failure::LineTooLong), "Line too long");
}

TEST(ErrorVocabularyTest, AMissingDirectoryPartOrFolderIsPathNotFound) {
  for (const int error : {ENOENT, ENOTDIR}) {
    EXPECT_EQ(directoryFailure(error), Failure::PathNotFound);
  }
  // Errnos other than the two above get the same answer as from failureFromErrno: a named one
  // keeps its name, ELOOP stays SystemError.
  EXPECT_EQ(directoryFailure(EACCES), Failure::PermissionDenied);
  EXPECT_EQ(directoryFailure(ELOOP), Failure::SystemError);
  // The folder to work in: a file in its place is told as such.
  EXPECT_EQ(folderFailure(ENOENT), Failure::PathNotFound);
  // This is where the two variants part: directoryFailure gives PathNotFound for the same ENOTDIR.
  EXPECT_EQ(folderFailure(ENOTDIR), Failure::NotAFolder);
  EXPECT_EQ(folderFailure(EACCES), Failure::PermissionDenied);
}

// The C library's words are asked for here alone; a named failure keeps its own words
// whatever errno came with it.
TEST(ErrorVocabularyTest, WordsOfAFailureAndOfAnErrno) {
  EXPECT_EQ(systemWords(EBADF), "Bad file descriptor");
  EXPECT_EQ(failureWords(Failure::SystemError, ELOOP), "Too many levels of symbolic links");
  // With errno 0 there are no system words to give, so the fixed text is expected.
  EXPECT_EQ(failureWords(Failure::SystemError, 0), "System error");
  EXPECT_EQ(failureWords(Failure::DiskFull, ENOSPC), "Disk full");
  EXPECT_EQ(withSystemWords("cannot lock the folder", ENOLCK),
            "cannot lock the folder: No locks available");
  EXPECT_TRUE(toldAfterName(Failure::SystemError, ELOOP));
  EXPECT_TRUE(toldAfterName(Failure::NoSuchFolder, ENOENT));
  // The same failure as with ELOOP above, but errno 0 leaves only the fixed text, which goes
  // before the name.
  EXPECT_FALSE(toldAfterName(Failure::SystemError, 0));
  EXPECT_FALSE(toldAfterName(Failure::NotAFolder, ENOTDIR));
}

}  // namespace
}  // namespace splintra::process
