/*
 * Turns an errno into one of the program's failures, and a failure into the words a message shows.
 * One constant table gives the plain meaning of an errno; the directory and folder variants settle
 * ENOENT and ENOTDIR themselves first and leave the rest to that table. Words come from fixed
 * literals, except that a SystemError with a nonzero errno takes the C library's text.
 */
#include "process/error_vocabulary.h"

#include <cerrno>
#include <cstring>

namespace splintra::process {

// The views point at string literals, so they stay valid for the whole run and need no memory,
// even when the failure told is OutOfMemory.
std::string_view failureText(Failure failure) {
  switch (failure) {
    case Failure::FileNotFound:
      return "File not found";
    case Failure::PathNotFound:
      return "Path not found";
    case Failure::PermissionDenied:
      return "Permission denied";
    case Failure::DiskFull:
      return "Disk full";
    case Failure::TooManyFiles:
      return "Too many files";
    case Failure::DeviceIoError:
      return "Device I/O error";
    case Failure::LineTooLong:
      return "Line too long";
    case Failure::TooManyLines:
      return "Too many lines";
    case Failure::OutOfMemory:
      return "Out of memory";
    case Failure::InputChanged:
      return "Input changed while it was split";
    case Failure::BinaryInput:
      return "Binary file";
    case Failure::NotAFolder:
      return "Not a folder";
    case Failure::NoSuchFolder:
      return "No such folder";
    case Failure::SystemError:
      return "System error";
  }
  // Reached only by a value that is none of the enumerators, since each of them returns above.
  return "Device I/O error";
}

// The view refers to strerror's own storage, so a caller that keeps the words must copy them, as
// failureWords does.
std::string_view systemWords(int errorNumber) {
  return std::strerror(errorNumber);
}

std::string failureWords(Failure failure, int errorNumber) {
  // Without the test for 0, a SystemError that carries no errno would be told in strerror's words
  // for 0, which glibc gives as "Success".
  if (failure == Failure::SystemError && errorNumber != 0) {
    return std::string(systemWords(errorNumber));
  }
  return std::string(failureText(failure));
}

bool toldAfterName(Failure failure, int errorNumber) {
  // The SystemError condition is the one in failureWords; change both together, or the word order
  // no longer fits the words chosen.
  return (failure == Failure::SystemError && errorNumber != 0) || failure == Failure::NoSuchFolder;
}

std::string withSystemWords(std::string_view what, int errorNumber) {
  std::string message(what);
  message += ": ";
  message += systemWords(errorNumber);
  return message;
}

namespace {

struct ErrnoMeaning {
  int errorNumber;
  Failure failure;
};

// Every errno a file operation may give that the vocabulary names. A missing directory
// part of a name is found by the name resolution and told apart before the file system is
// asked (directoryFailure), so ENOENT here means the last component.
// clang-format off
constexpr ErrnoMeaning kErrnoMeanings[] = {
    {ENOENT, Failure::FileNotFound},
    {ENOTDIR, Failure::PathNotFound},
    {EACCES, Failure::PermissionDenied},
    {EPERM, Failure::PermissionDenied},
    {EROFS, Failure::PermissionDenied},
    {EEXIST, Failure::PermissionDenied},
    {EISDIR, Failure::PermissionDenied},
    {EBUSY, Failure::PermissionDenied},
    {ETXTBSY, Failure::PermissionDenied},
    {ENOTEMPTY, Failure::SystemError},
    {EXDEV, Failure::SystemError},
    {ENOSPC, Failure::DiskFull},
    {EDQUOT, Failure::DiskFull},
    {EFBIG, Failure::DiskFull},
    {EMFILE, Failure::TooManyFiles},
    {ENFILE, Failure::TooManyFiles},
    {ENOMEM, Failure::OutOfMemory},
    {EIO, Failure::DeviceIoError},
    {0, Failure::DeviceIoError},
};
// clang-format on

const ErrnoMeaning* meaningOf(int errorNumber) {
  for (const ErrnoMeaning& entry : kErrnoMeanings) {
    if (entry.errorNumber == errorNumber) return &entry;
  }
  // ELOOP, for example, has no row and ends here, which failureFromErrno turns into SystemError.
  return nullptr;
}

bool missingDirectory(int errorNumber) {
  return errorNumber == ENOENT || errorNumber == ENOTDIR;
}

}  // namespace

Failure failureFromErrno(int errorNumber) {
  const ErrnoMeaning* meaning = meaningOf(errorNumber);
  return meaning ? meaning->failure : Failure::SystemError;
}

Failure directoryFailure(int errorNumber) {
  // ENOENT must be caught before the table, which would call it FileNotFound.
  return missingDirectory(errorNumber) ? Failure::PathNotFound : failureFromErrno(errorNumber);
}

Failure folderFailure(int errorNumber) {
  if (errorNumber == ENOENT) return Failure::PathNotFound;
  // The table would give PathNotFound for ENOTDIR.
  if (errorNumber == ENOTDIR) return Failure::NotAFolder;
  return failureFromErrno(errorNumber);
}

}  // namespace splintra::process
