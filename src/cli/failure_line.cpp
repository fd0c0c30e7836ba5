/*
 * Words a job's failures and prints them. The printing functions end in fail, which hands back the
 * status so that a caller can print and return in one statement; refusalOf only builds the text.
 */
#include "cli/failure_line.h"

#include "engine/grouped_number.h"
#include "engine/line_reader.h"
#include "files/printable_name.h"
#include "process/error_vocabulary.h"
#include "process/standard_streams.h"

namespace splintra::cli {

int fail(const std::string& message, int status) {
  process::printMessage(message);
  return status;
}

int failNaming(std::string_view what, std::string_view name, int status) {
  return fail(std::string(what) + ": " + files::printableName(name), status);
}

int failWithErrno(int error, std::string_view name) {
  return fail(files::failureMessage(process::failureFromErrno(error), error, name));
}

std::string refusalOf(process::Failure failure, const files::TextPlace& place,
                      std::string_view name, bool atLeast) {
  const std::string shown = files::printableName(name);
  // Every failure other than BinaryInput gets the line-length wording below, so place must then
  // hold a line and a length. The NUL wording uses only the offset and ignores atLeast.
  if (failure == process::Failure::BinaryInput) {
    return shown + ": binary file (a NUL byte at offset " + engine::groupedNumber(place.offset) +
           "); --dos takes it as DOS text";
  }
  return shown + ": line " + engine::groupedNumber(place.line) + " is " +
         (atLeast ? "at least " : "") + engine::groupedNumber(place.length) +
         " bytes long; a line holds at most " + engine::groupedNumber(engine::kMaxLineLength);
}

}  // namespace splintra::cli
