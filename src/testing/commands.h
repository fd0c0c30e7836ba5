#pragma once
// Running other programs from a test: from an argument list with no shell in between, or,
// where a test means a shell command line, through sh with quoting done here. Also where the
// built programs are, and polling with a time-out.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace splintra::test {

using namespace std::chrono_literals;

struct CommandResult {
  int status = -1;  // the exit status; -1 when it could not run or did not exit
  std::string output;
};

// Runs argv[0] (looked up in PATH) with standard input from /dev/null, standard error
// discarded and TMUX removed from its environment; gives its exit status and output.
CommandResult runCommand(const std::vector<std::string>& argv);

// True when name is a command sh can find.
bool commandAvailable(const std::string& name);

// Single-quoted for sh.
std::string shellQuoted(std::string_view text);

// Runs a command line with sh; gives its exit status (-1 when it did not exit).
int shell(const std::string& command);

// A program of the build tree (ctest sets SPLINTRA_BUILD_DIR; a relative one is taken from
// the folder the test program started in), e.g. "splintra" or "tools/key_echo/key_echo";
// empty when it is not there or not executable.
std::string builtProgram(const std::string& relativePath);
inline std::string programPath() {
  return builtProgram("splintra");
}

// Polls until the condition holds; false after the time-out.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 10s);

}  // namespace splintra::test
