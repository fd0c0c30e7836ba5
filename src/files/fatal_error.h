#pragma once
// The one fatal error of the program. It is raised where a failure happens (a sequential
// text file that cannot be opened, read or written, a line too long, memory exhausted)
// and ends the job in the form that runs it: main, for the screen program, restores the
// terminal and prints "splintra: <failure>: <file name>" on standard error, status 1; the
// command line prints the same line, naming its input as the user gave it. On the way a
// pass may catch it to tidy up (a damaged page removed, a missing earlier file told apart)
// and raise it again.

#include <exception>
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
  OutOfMemory,
};

// The failure as the user knows it: "File not found", "Disk full", ...
std::string_view failureText(Failure failure);

// The failure an errno value of a file operation means (one table for the whole program).
Failure failureFromErrno(int errorNumber);

class FatalError : public std::exception {
 public:
  FatalError(Failure failure, std::string fileName);
  Failure failure() const { return failure_; }
  const std::string& fileName() const { return fileName_; }
  // "<failure>: <file name>"
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  Failure failure_;
  std::string fileName_;
  std::string message_;
};

[[noreturn]] void raiseFatal(Failure failure, std::string fileName);

}  // namespace splintra::files
