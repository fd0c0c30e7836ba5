#pragma once
// The one fatal error of the program. It is raised where a failure happens (a sequential
// text file that cannot be opened, read or written, a line too long, memory exhausted)
// and ends the job in the form that runs it: main, for the screen program, restores the
// terminal and prints its message on standard error, status 1; the command line prints the
// same line, naming its input as the user gave it. On the way a pass may catch it to tidy
// up (a damaged page removed, a missing earlier file told apart) and raise it again.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "process/error_vocabulary.h"

namespace splintra::files {

// The message of a failure of a file: "<failure>: <file name>", or for a failure the
// vocabulary has no name for, "<file name>: <the C library's words for errorNumber>" (and
// the same order for NoSuchFolder: process::toldAfterName). The name is shown as
// printableName shows it.
std::string failureMessage(process::Failure failure, int errorNumber, std::string_view fileName);

// Where in the input a text was refused: for LineTooLong the line, for BinaryInput the NUL.
struct TextPlace {
  // The line's number, 0 until the pass that read it has told it.
  std::uint64_t line = 0;
  // The line's length in bytes, as the line holds them, as far as it was read.
  std::uint64_t length = 0;
  // The line ran to the end of the input as it stood (so a text still arriving may make it
  // longer).
  bool atInputEnd = false;
  // The NUL's offset in the input.
  std::uint64_t offset = 0;
};

class FatalError : public std::exception {
 public:
  FatalError(process::Failure failure, std::string fileName);
  FatalError(process::Failure failure, std::string fileName, const TextPlace& place);
  // The failure an errno of a file operation means (failureFromErrno), the errno kept.
  static FatalError fromErrno(int errorNumber, std::string fileName);
  // A change of a file that failed (outcome not ok), its errno kept.
  static FatalError fromOutcome(const process::FileOutcome& outcome, std::string fileName);

  process::Failure failure() const { return failure_; }
  const std::string& fileName() const { return fileName_; }
  // The errno behind a SystemError; 0 for the others.
  int errorNumber() const { return errorNumber_; }
  // Where a LineTooLong or BinaryInput failure lies; zeros for the others.
  const TextPlace& place() const { return place_; }
  TextPlace& place() { return place_; }
  // failureMessage of this error.
  const char* what() const noexcept override { return message_.c_str(); }
  // The same message naming the file as name.
  std::string messageNaming(std::string_view name) const;

 private:
  FatalError(process::Failure failure, int errorNumber, std::string fileName);
  process::Failure failure_;
  int errorNumber_;
  std::string fileName_;
  std::string message_;
  TextPlace place_;
};

[[noreturn]] void raiseFatal(process::Failure failure, std::string fileName);
// Raises FatalError::fromErrno.
[[noreturn]] void raiseFileError(int errorNumber, std::string fileName);
// Raises FatalError::fromOutcome.
[[noreturn]] void raiseFileError(const process::FileOutcome& outcome, std::string fileName);

}  // namespace splintra::files
