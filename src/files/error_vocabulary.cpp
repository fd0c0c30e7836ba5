/*
 * Turns an errno into a failure for the user and a DOS status for the file services, both read
 * from one row of a constant table. An errno without a row falls back to SystemError and access
 * denied. Errors from a directory part pass a check for ENOENT and ENOTDIR before they reach the
 * table. The words for a failure are fixed texts, except that a SystemError with an errno takes
 * its words from strerror.
 */
#include "files/error_vocabulary.h"

#include <cerrno>
#include <cstring>

namespace splintra::files {

// The view refers to a string literal, so it stays valid for the whole run.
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
    case Failure::SystemError:
      return "System error";
  }
  // Reached by a value outside the enumerators. The switch has no default, so a compiler that
  // warns of unhandled enumerators can point out a new one.
  return "Device I/O error";
}

std::string failureWords(Failure failure, int errorNumber) {
  // The text is copied into the returned string at once, as a later strerror call may overwrite
  // its buffer. ENOTEMPTY gets the C library's words, while EDQUOT stays "Disk full".
  if (failure == Failure::SystemError && errorNumber != 0) return std::strerror(errorNumber);
  return std::string(failureText(failure));
}

namespace {

struct ErrnoMeaning {
  int errorNumber;
  Failure failure;
  Status status;
};

// Every errno a file operation may give that the vocabulary names. A missing directory
// part of a name is found by the name resolution and told apart before the file system is
// asked (directoryFailure), so ENOENT here means the last component.
constexpr ErrnoMeaning kErrnoMeanings[] = {
    {ENOENT, Failure::FileNotFound, kFileNotFound},
    {ENOTDIR, Failure::PathNotFound, kPathNotFound},
    {EACCES, Failure::PermissionDenied, kAccessDenied},
    {EPERM, Failure::PermissionDenied, kAccessDenied},
    {EROFS, Failure::PermissionDenied, kAccessDenied},
    {EEXIST, Failure::PermissionDenied, kAccessDenied},
    {EISDIR, Failure::PermissionDenied, kAccessDenied},
    {EBUSY, Failure::PermissionDenied, kAccessDenied},
    {ETXTBSY, Failure::PermissionDenied, kAccessDenied},
    {ENOTEMPTY, Failure::SystemError, kAccessDenied},
    {EXDEV, Failure::SystemError, kNotSameDevice},
    {ENOSPC, Failure::DiskFull, kAccessDenied},
    {EDQUOT, Failure::DiskFull, kAccessDenied},
    {EFBIG, Failure::DiskFull, kAccessDenied},
    {EMFILE, Failure::TooManyFiles, kAccessDenied},
    {ENFILE, Failure::TooManyFiles, kAccessDenied},
    {ENOMEM, Failure::OutOfMemory, kAccessDenied},
    {EIO, Failure::DeviceIoError, kAccessDenied},
    {0, Failure::DeviceIoError, kAccessDenied},
};

const ErrnoMeaning* meaningOf(int errorNumber) {
  // The first match wins, so a second row for the same errno would have no effect.
  for (const ErrnoMeaning& entry : kErrnoMeanings) {
    if (entry.errorNumber == errorNumber) return &entry;
  }
  // Null means no row, as for ELOOP; the two callers each put their own default in its place.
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

Status statusFromErrno(int errorNumber) {
  const ErrnoMeaning* meaning = meaningOf(errorNumber);
  return meaning ? meaning->status : kAccessDenied;
}

Failure directoryFailure(int errorNumber) {
  // ENOENT would be FileNotFound by the table, but here it becomes PathNotFound; EACCES goes on to
  // the table and gives PermissionDenied.
  return missingDirectory(errorNumber) ? Failure::PathNotFound : failureFromErrno(errorNumber);
}

Status directoryStatus(int errorNumber) {
  return missingDirectory(errorNumber) ? kPathNotFound : statusFromErrno(errorNumber);
}

}  // namespace splintra::files
