#pragma once
// What the program says on its standard streams outside the screen: its one kind of line
// on standard error, "splintra: <message>", and checked writes of text to standard output.

#include <string_view>

namespace splintra::terminal {

// Writes "splintra: <message>" and a line end to standard error, whole.
void printMessage(std::string_view message);

// Writes text to standard output and makes sure it got there (a full disk, a closed pipe).
// When it did not, says so ("write error: <why>") and gives false.
[[nodiscard]] bool printOutput(std::string_view text);

}  // namespace splintra::terminal
