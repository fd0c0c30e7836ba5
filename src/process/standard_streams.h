#pragma once
// What the program says on its standard streams outside the screen: its one kind of line
// on standard error, "splintra: <message>", and checked writes of text to standard output.

#include <string_view>

namespace splintra::process {

// Holds descriptors 0, 1 and 2 for the program's whole run, so that no file it opens takes
// one of them and gets what is meant for a standard stream. One that came closed is held
// on /dev/null opened the other way round (standard input for writing, the two outputs for
// reading), so that using it still fails as on a closed descriptor: "Bad file descriptor".
// Called first thing in main.
void holdStandardDescriptors();

// Writes "splintra: <message>" and a line end to standard error, whole.
void printMessage(std::string_view message);

// The same for a failure told by its errno: "splintra: <what>: <the C library's words for
// errorNumber>" (process::systemWords).
void printMessage(std::string_view what, int errorNumber);

// Writes text as it is to standard error, whole (a line the program prints beside its
// messages: a summary, a hint).
void printError(std::string_view text);

// Writes text to standard output and makes sure it got there (a full disk, a closed pipe).
// When it did not, says so ("write error: <why>") and gives false.
[[nodiscard]] bool printOutput(std::string_view text);

}  // namespace splintra::process
