#pragma once
// Runs of a built program as a process, for tests of its command line: arguments passed as
// they are (no shell), standard input from a text or a file, standard output and error
// kept, and the status as a shell shows it (128 + n for a signal).

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace splintra::test {

struct ProgramLaunch {
  std::string program;                 // path of the program
  std::vector<std::string> arguments;  // after the program's name
  std::string directory = ".";
  std::string input;      // standard input's text, unless inputFile is set
  std::string inputFile;  // a file (or FIFO, device) standard input is opened from
  // A command put in front of the program, such as setpriv to run it as another user.
  std::vector<std::string> wrapper;
};

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Starts the program with its standard output and error going to the files out and err and
// standard input from inputPath; gives its pid.
pid_t startProgram(const ProgramLaunch& launch, const std::string& out, const std::string& err,
                   const std::string& inputPath);

// Waits for a started program; its exit status, or 128 + the signal that ended it.
int programStatus(pid_t pid);

// Runs the program to its end.
ProgramRun runProgram(const ProgramLaunch& launch);

// Runs the built splintra to its end in directory, with standard input from input's text.
ProgramRun runSplintra(const std::string& directory, std::vector<std::string> arguments,
                       std::string input = "");

// The wrapper that runs a program as nobody (setpriv), for what root may do anyway; empty
// when this process is not root, as it is then denied the same things itself. Throws when
// setpriv is missing, so that the test fails naming it.
std::vector<std::string> asNobody();

// The names in a directory, sorted.
std::vector<std::string> sortedEntriesOf(const std::string& directory);

// The page files (names ending in ".ASC") of a directory and their contents, by name.
using Pages = std::map<std::string, std::string>;
Pages pagesIn(const std::string& directory);

}  // namespace splintra::test
