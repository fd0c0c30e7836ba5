#pragma once
// The command line of the program, parsed with getopt_long: long options may be
// abbreviated, "--" ends the options.
//
//   splintra                                  the screen program
//   splintra [OPTION]... -p PREFIX FILE       one job, no screen

#include <string>

namespace splintra::cli {

struct Options {
  std::string prefix;  // upper-cased
  std::string tag;
  std::string file;       // as typed; "-" is standard input
  std::string directory;  // empty: the current folder
  bool yes = false;
  bool dryRun = false;
  // Linux line rules, the default: a lone LF ends a line too. --dos clears it, for the
  // screen program's rules.
  bool lf = true;
  // --dos: the screen program's limits too, a job of 4,019 lines at most (status 4 beyond)
  // and its final page, which leaves out the remainder's empty lines. Without it a job takes
  // any number of lines and its final page keeps every line.
  bool dos = false;
  bool quiet = false;
  bool noWait = false;
};

enum class Request { ScreenProgram, Job, Help, Version, UsageError };

struct Parsed {
  Request request = Request::ScreenProgram;
  Options options;
  // For UsageError: what is wrong, naming the argument.
  std::string message;
};

Parsed parseArguments(int argc, char** argv);

// The text of --help; every line fits in 79 columns.
const char* helpText();
// The text of --version.
std::string versionText(const char* version);

}  // namespace splintra::cli
