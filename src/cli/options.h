#pragma once
// The command line of the program, read as GNU programs read theirs: options and operands
// in any order, long options abbreviated to any beginning that fits one alone, "--" ends the
// options.
//
//   splintra                                  the screen program
//   splintra [OPTION]... -p PREFIX [FILE]     one job, no screen
//   splintra --check -p PREFIX [-C DIR]       the set of PREFIX checked
//   splintra --join -p PREFIX [-C DIR]        the text the set holds, on standard output

#include <string>

#include "engine/line_rules.h"

namespace splintra::cli {

// What the command line does with the prefix's set: write it, check it, or give back the
// text it holds.
enum class SetMode { Split, Check, Join };

struct Options {
  std::string prefix;  // upper-cased
  std::string tag;
  std::string file;       // as typed; "-" (also when none is given) is standard input
  std::string directory;  // empty: the current folder
  bool yes = false;
  bool dryRun = false;
  // Linux line rules by default (and with --lf); --dos gives the screen program's, and its
  // limits too: a job of 4,019 lines at most (status 4 beyond) and its final page, which
  // leaves out the remainder's empty lines. Otherwise a job takes any number of lines and
  // its final page keeps every line.
  engine::LineRules lineRules = engine::LineRules::Linux;
  bool quiet = false;
  bool noWait = false;
  SetMode mode = SetMode::Split;
  bool crlf = false;   // --join: lines end in CR LF instead of LF
  bool force = false;  // --join: write what there is, problems or not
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
