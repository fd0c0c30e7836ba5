#pragma once
// The program's one error vocabulary: the failures as the user knows them, what an errno
// of a file operation means among them, and the one place the C library's words for an
// errno are asked for. Every message that tells an errno gets its words here.

#include <string>
#include <string_view>

namespace splintra::process {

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
  // A folder to work in that is a file, not a folder.
  NotAFolder,
  // A folder to work in that is missing: told after the name of the first missing one.
  NoSuchFolder,
  // An error the vocabulary has no name for: told in the C library's words.
  SystemError,
};

// The failure as the user knows it: "File not found", "Disk full", ...
std::string_view failureText(Failure failure);

// The C library's words for an errno: "Bad file descriptor", ... Nothing is allocated;
// the words stay valid until the next call.
std::string_view systemWords(int errorNumber);

// The words of a failure: failureText, or for a SystemError with an errno the C library's
// words for it.
std::string failureWords(Failure failure, int errorNumber);

// True when a message tells the failure after the name it concerns ("<name>: <words>"):
// a SystemError with an errno, as the C library's words read, and NoSuchFolder. The others
// come first ("<words>: <name>").
bool toldAfterName(Failure failure, int errorNumber);

// "<what>: <the C library's words for errorNumber>".
std::string withSystemWords(std::string_view what, int errorNumber);

// The failure an errno of a file operation means. An errno with no name in the vocabulary
// is SystemError (errno 0, which tells nothing, is a device error).
Failure failureFromErrno(int errorNumber);

// The same for an error met while a name's directory part was resolved: a missing or
// non-directory part is "path not found".
Failure directoryFailure(int errorNumber);

// The failure an errno means when the folder to work in could not be entered: a missing
// one is "path not found", a file in its place NotAFolder.
Failure folderFailure(int errorNumber);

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

}  // namespace splintra::process
