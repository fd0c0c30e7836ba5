#pragma once
// Laying out files for a test and reading them back. A helper that cannot do what it is
// asked throws std::runtime_error naming the file, so the test fails with the reason rather
// than comparing against an empty text.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace splintra::test {

// Creates or truncates path and writes content (the directory must exist).
void writeFile(const std::string& path, std::string_view content);

// The whole content of path; throws when it cannot be read.
std::string readFile(const std::string& path);

// The content of path, or nothing while it does not exist (for waiting until a program has
// written it); throws on any other failure.
std::optional<std::string> readFileIfPresent(const std::string& path);

// The names in a directory, in the order the directory gives them.
std::vector<std::string> entriesOf(const std::string& directory);

// True for a regular file itself (a symbolic link is not followed).
bool isRegularFile(const std::string& path);

// Number of descriptors the process has open.
int openDescriptorCount();

}  // namespace splintra::test
