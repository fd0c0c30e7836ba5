#pragma once
// The program's one error vocabulary: the failures as the user knows them, the DOS status
// numbers of the file services, and the one table that tells what an errno of a file
// operation means in both.

#include <cstdint>
#include <string>
#include <string_view>

namespace splintra::files {

enum class Failure {
  FileNotFound,
  PathNotFound,
  PermissionDenied,
  DiskFull,
  TooManyFiles,
  DeviceIoError,
  LineTooLong,
  // More lines than a line number can count (2,147,483,647).
  TooManyLines,
  OutOfMemory,
  // The input's text differs from what the job counted in it, or the input was cut short,
  // while the job read it again.
  InputChanged,
  // The input holds a NUL byte where the line rules take no NUL: not text but binary.
  BinaryInput,
  // An error the vocabulary has no name for: told in the C library's words.
  SystemError,
};

// The failure as the user knows it: "File not found", "Disk full", ...
std::string_view failureText(Failure failure);

// The words of a failure: failureText, or for a SystemError with an errno the C library's
// words for it.
std::string failureWords(Failure failure, int errorNumber);

// DOS error numbers: 0 success, -1 empty pattern, 2 file not found, 3 path not found,
// 5 access denied, 17 not the same device, 18 no more files.
using Status = std::int16_t;

inline constexpr Status kSuccess = 0;
inline constexpr Status kEmptyPattern = -1;
inline constexpr Status kFileNotFound = 2;
inline constexpr Status kPathNotFound = 3;
inline constexpr Status kAccessDenied = 5;
inline constexpr Status kNotSameDevice = 17;
inline constexpr Status kNoMoreFiles = 18;

// The failure an errno of a file operation means. An errno with no name in the vocabulary
// is SystemError (errno 0, which tells nothing, is a device error).
Failure failureFromErrno(int errorNumber);

// The DOS status an errno means, for the wildcard scan's services; what has no status of
// its own is refused access. No message is made from a status.
Status statusFromErrno(int errorNumber);

// The same for an error met while a name's directory part was resolved: a missing or
// non-directory part is "path not found".
Failure directoryFailure(int errorNumber);
Status directoryStatus(int errorNumber);

// What a change of a file (a delete, a rename) came to: done, or the errno it failed with
// and the failure that errno means. The errno travels with it to the message.
class FileOutcome {
 public:
  static constexpr FileOutcome done() { return FileOutcome(0, Failure::SystemError); }
  // Failed with errorNumber (not 0) on the file itself.
  static FileOutcome ofErrno(int errorNumber) {
    return FileOutcome(errorNumber, failureFromErrno(errorNumber));
  }
  // Failed with errorNumber (not 0) while the name's directory part was resolved.
  static FileOutcome ofDirectory(int errorNumber) {
    return FileOutcome(errorNumber, directoryFailure(errorNumber));
  }

  bool ok() const { return errorNumber_ == 0; }
  int errorNumber() const { return errorNumber_; }
  // The failure; meaningless when ok().
  Failure failure() const { return failure_; }
  bool operator==(const FileOutcome&) const = default;
  // failureWords of the failure and its errno.
  std::string words() const { return failureWords(failure_, errorNumber_); }

 private:
  constexpr FileOutcome(int errorNumber, Failure failure)
      : errorNumber_(errorNumber), failure_(failure) {}
  int errorNumber_;
  Failure failure_;
};

}  // namespace splintra::files
