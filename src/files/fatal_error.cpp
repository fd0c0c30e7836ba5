/*
 * Turns a failure and a file name into one line of text and throws it as an exception. The public
 * constructors and both factories end in the private constructor, which composes the message once,
 * so what() only hands out stored text. The raise functions build such an error and throw it, and
 * messageNaming composes the line again for another name.
 */
#include "files/fatal_error.h"

#include <utility>

#include "files/printable_name.h"

namespace splintra::files {

std::string failureMessage(process::Failure failure, int errorNumber, std::string_view fileName) {
  if (process::toldAfterName(failure, errorNumber)) {
    return printableName(fileName) + ": " + process::failureWords(failure, errorNumber);
  }
  std::string message = process::failureWords(failure, errorNumber);
  message += ": ";
  message += printableName(fileName);
  return message;
}

FatalError::FatalError(process::Failure failure, std::string fileName)
    : FatalError(failure, 0, std::move(fileName)) {}

FatalError::FatalError(process::Failure failure, std::string fileName, const TextPlace& place)
    : FatalError(failure, 0, std::move(fileName)) {
  place_ = place;
}

// The message is built from the members because the parameter fileName has been moved from by
// then. Members are initialised in the order the class declares them, so message_ must stay
// declared after the three it reads.
FatalError::FatalError(process::Failure failure, int errorNumber, std::string fileName)
    : failure_(failure),
      errorNumber_(failure == process::Failure::SystemError ? errorNumber : 0),
      fileName_(std::move(fileName)),
      message_(failureMessage(failure_, errorNumber_, fileName_)) {}

FatalError FatalError::fromErrno(int errorNumber, std::string fileName) {
  return FatalError(process::failureFromErrno(errorNumber), errorNumber, std::move(fileName));
}

FatalError FatalError::fromOutcome(const process::FileOutcome& outcome, std::string fileName) {
  return FatalError(outcome.failure(), outcome.errorNumber(), std::move(fileName));
}

std::string FatalError::messageNaming(std::string_view name) const {
  return failureMessage(failure_, errorNumber_, name);
}

void raiseFatal(process::Failure failure, std::string fileName) {
  throw FatalError(failure, std::move(fileName));
}

void raiseFileError(int errorNumber, std::string fileName) {
  throw FatalError::fromErrno(errorNumber, std::move(fileName));
}

void raiseFileError(const process::FileOutcome& outcome, std::string fileName) {
  throw FatalError::fromOutcome(outcome, std::move(fileName));
}

}  // namespace splintra::files
