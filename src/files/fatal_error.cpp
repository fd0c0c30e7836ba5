#include "files/fatal_error.h"

#include <cerrno>
#include <utility>

namespace splintra::files {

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
    case Failure::OutOfMemory:
      return "Out of memory";
    case Failure::InputChanged:
      return "Input changed while it was split";
  }
  return "Device I/O error";
}

namespace {

struct ErrnoFailure {
  int errorNumber;
  Failure failure;
};

// Every errno a file operation may give, as the user knows it. A missing directory part
// of a name is found by the name resolution and reported as PathNotFound before the
// file system is asked, so ENOENT here means the last component.
constexpr ErrnoFailure kErrnoFailures[] = {
    {ENOENT, Failure::FileNotFound},      {ENOTDIR, Failure::PathNotFound},
    {EACCES, Failure::PermissionDenied},  {EPERM, Failure::PermissionDenied},
    {EROFS, Failure::PermissionDenied},   {EEXIST, Failure::PermissionDenied},
    {EISDIR, Failure::PermissionDenied},  {EBUSY, Failure::PermissionDenied},
    {ETXTBSY, Failure::PermissionDenied}, {ENOSPC, Failure::DiskFull},
    {EDQUOT, Failure::DiskFull},          {EFBIG, Failure::DiskFull},
    {EMFILE, Failure::TooManyFiles},      {ENFILE, Failure::TooManyFiles},
    {ENOMEM, Failure::OutOfMemory},
};

std::string composeMessage(Failure failure, const std::string& fileName) {
  std::string message(failureText(failure));
  message += ": ";
  message += fileName;
  return message;
}

}  // namespace

Failure failureFromErrno(int errorNumber) {
  for (const ErrnoFailure& entry : kErrnoFailures) {
    if (entry.errorNumber == errorNumber) return entry.failure;
  }
  return Failure::DeviceIoError;
}

FatalError::FatalError(Failure failure, std::string fileName)
    : failure_(failure),
      fileName_(std::move(fileName)),
      message_(composeMessage(failure_, fileName_)) {}

void raiseFatal(Failure failure, std::string fileName) {
  throw FatalError(failure, std::move(fileName));
}

}  // namespace splintra::files
