#pragma once
// The command line's failures, each told as the one "splintra: " line on standard error.

#include <string>
#include <string_view>

#include "cli/command_line.h"
#include "files/fatal_error.h"

namespace splintra::cli {

// Prints message; gives status.
int fail(const std::string& message, int status = kFileError);

// "<what>: <name>", the name shown as messages show names.
int failNaming(std::string_view what, std::string_view name, int status = kFileError);

// The failure an errno of a file operation on name means, in the screen program's words.
int failWithErrno(int error, std::string_view name);

// The message of an input refused for its text, naming it as name: a line too long (its
// length at least `length` when atLeast, as far as a stream was read) or a NUL byte.
std::string refusalOf(process::Failure failure, const files::TextPlace& place,
                      std::string_view name, bool atLeast = false);

}  // namespace splintra::cli
