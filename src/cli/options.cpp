#include "cli/options.h"

#include <getopt.h>

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/display_width.h"
#include "engine/job_checks.h"
#include "files/ascii_case.h"
#include "files/printable_name.h"

namespace splintra::cli {

namespace {

enum LongOnly { kLf = 1000, kDos, kNoWait, kHelp, kVersion, kCheck, kJoin, kCrlf, kForce };

// An abbreviation that fits several is named with them in this order.
// clang-format off
const option kLongOptions[] = {
    {"prefix", required_argument, nullptr, 'p'},
    {"tag", required_argument, nullptr, 't'},
    {"yes", no_argument, nullptr, 'y'},
    {"directory", required_argument, nullptr, 'C'},
    {"dry-run", no_argument, nullptr, 'n'},
    {"dos", no_argument, nullptr, kDos},
    {"lf", no_argument, nullptr, kLf},
    {"quiet", no_argument, nullptr, 'q'},
    {"no-wait", no_argument, nullptr, kNoWait},
    {"check", no_argument, nullptr, kCheck},
    {"join", no_argument, nullptr, kJoin},
    {"crlf", no_argument, nullptr, kCrlf},
    {"force", no_argument, nullptr, kForce},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};
// clang-format on

Parsed usageError(std::string message) {
  Parsed parsed;
  parsed.request = Request::UsageError;
  parsed.message = std::move(message);
  return parsed;
}

// An argument as a usage error shows it: in single quotes, or, when it holds a control
// character or is not valid UTF-8, quoted with escapes as every message shows such a text.
std::string quoted(const std::string& text) {
  const std::string shown = files::printableName(text);
  return shown == text ? "'" + text + "'" : shown;
}

// What is wrong with the prefix, or empty when nothing is.
std::string prefixProblem(const std::string& prefix) {
  switch (engine::prefixFault(prefix)) {
    case engine::PrefixFault::None:
      return "";
    case engine::PrefixFault::Empty:
      return "the prefix is empty";
    case engine::PrefixFault::TooLong:
      return "prefix " + quoted(prefix) + " is longer than 5 characters";
    case engine::PrefixFault::Blank:
      return "prefix " + quoted(prefix) + " holds a blank";
    case engine::PrefixFault::NotTyped:
      return "prefix " + quoted(prefix) +
             " holds a character the prefix field does not take (a control character or a "
             "code above 126)";
    case engine::PrefixFault::UnsafeCharacter:
      return "prefix " + quoted(prefix) +
             " holds a character a file name may not hold (/ \\ : * ? . \" < > | + , ; = [ ])";
  }
  return "";
}

// A tag as a message shows it: quoted, or with escapes where it holds a control character
// or is not valid UTF-8.
std::string shownTag(const std::string& tag) {
  const std::string printable = files::printableName(tag);
  return printable == tag ? quoted(tag) : printable;
}

// What is wrong with the tag, or empty when nothing is.
std::string tagProblem(const std::string& tag) {
  switch (engine::tagFault(tag)) {
    case engine::TagFault::None:
      return "";
    case engine::TagFault::NotUtf8:
      return "tag " + shownTag(tag) + " is not valid UTF-8";
    case engine::TagFault::ControlCharacter:
      return "tag " + shownTag(tag) + " holds a control character";
    case engine::TagFault::TooWide:
      return "tag " + shownTag(tag) + " is " + std::to_string(engine::displayColumns(tag)) +
             " columns wide; a tag takes at most 30";
  }
  return "";
}

// The long options whose names begin with `name`, in the order of the table.
std::vector<std::string> longOptionsStartingWith(std::string_view name) {
  std::vector<std::string> found;
  for (const option* o = kLongOptions; o->name != nullptr; ++o) {
    if (std::string_view(o->name).substr(0, name.size()) == name) found.emplace_back(o->name);
  }
  return found;
}

// What is wrong with a long option that getopt_long gave back as '?': unknown, an
// abbreviation of more than one, or an argument given to one that takes none.
std::string longOptionProblem(std::string_view given) {
  std::string_view name = given.substr(2);
  name = name.substr(0, name.find('='));
  const std::vector<std::string> candidates = longOptionsStartingWith(name);
  if (candidates.empty()) return "unrecognized option " + quoted(std::string(given));
  if (candidates.size() == 1 ||
      std::find(candidates.begin(), candidates.end(), name) != candidates.end()) {
    const std::string full = candidates.size() == 1 ? candidates.front() : std::string(name);
    return "option " + quoted("--" + full) + " doesn't allow an argument";
  }
  std::string message =
      "option " + quoted("--" + std::string(name)) + " is ambiguous; possibilities:";
  for (const std::string& candidate : candidates) message += " " + quoted("--" + candidate);
  return message;
}

// The usage error for what getopt_long gave back as ':' (an option without its argument)
// or '?' (an unknown, ambiguous or misused one); `given` is the argument it was reading.
Parsed optionError(int c, std::string_view given) {
  const bool longForm = given.rfind("--", 0) == 0;
  const std::string shortName = quoted(std::string(1, static_cast<char>(optopt)));
  if (c == ':') {
    return usageError(longForm ? "option " + quoted(std::string(given)) + " requires an argument"
                               : "option requires an argument -- " + shortName);
  }
  return usageError(longForm ? longOptionProblem(given) : "invalid option -- " + shortName);
}

// The options given that shape a job or a set mode, for the checks of which go together.
struct Given {
  bool tag = false;
  const char* lineRules = nullptr;  // "--lf" or "--dos", the last one given
  bool check = false;
  bool join = false;
};

// What is wrong with the options of a job or of --check and --join, or empty when nothing
// is: --check and --join take no FILE and nothing a job writes by, and --crlf and --force
// go with --join only.
std::string setModeProblem(const Options& options, const Given& given, int operands,
                           char** operand) {
  if (given.check && given.join) return "options '--check' and '--join' do not go together";
  if (options.mode == SetMode::Split) {
    if (options.crlf) return "option '--crlf' goes with '--join' only";
    if (options.force) return "option '--force' goes with '--join' only";
    return "";
  }
  const std::string mode = options.mode == SetMode::Check ? "'--check'" : "'--join'";
  if (options.mode == SetMode::Check && options.crlf) {
    return "option '--crlf' goes with '--join' only";
  }
  if (options.mode == SetMode::Check && options.force) {
    return "option '--force' goes with '--join' only";
  }
  const std::pair<bool, const char*> misfits[] = {
      {options.yes, "-y"}, {options.dryRun, "-n"}, {given.tag, "-t"}};
  for (const auto& [set, name] : misfits) {
    if (set) return "option '" + std::string(name) + "' does not go with " + mode;
  }
  if (given.lineRules != nullptr) {
    return "option '" + std::string(given.lineRules) + "' does not go with " + mode;
  }
  if (operands > 0) return mode + " takes no FILE: " + quoted(operand[0]);
  return "";
}

}  // namespace

Parsed parseArguments(int argc, char** argv) {
  Parsed parsed;
  if (argc <= 1) return parsed;
  parsed.request = Request::Job;
  Options& options = parsed.options;
  bool prefixGiven = false;
  bool help = false;
  bool version = false;
  Given given;

  // The program reports the errors itself, naming the argument. Options and operands may
  // come in any order; "--" ends the options.
  opterr = 0;
  optind = 0;  // a full reset, also of getopt's inner state
  for (;;) {
    const int c = ::getopt_long(argc, argv, ":p:t:ynC:q", kLongOptions, nullptr);
    if (c == -1) break;
    switch (c) {
      case 'p':
        options.prefix = files::asciiUpper(optarg);
        prefixGiven = true;
        break;
      case 't':
        options.tag = optarg;
        given.tag = true;
        break;
      case 'y':
        options.yes = true;
        break;
      case 'n':
        options.dryRun = true;
        break;
      case 'C':
        options.directory = optarg;
        if (options.directory.empty()) return usageError("option -C names no folder");
        break;
      case 'q':
        options.quiet = true;
        break;
      case kLf:
        options.lineRules = engine::LineRules::Linux;
        given.lineRules = "--lf";
        break;
      case kDos:
        options.lineRules = engine::LineRules::Dos;
        given.lineRules = "--dos";
        break;
      case kCheck:
        options.mode = SetMode::Check;
        given.check = true;
        break;
      case kJoin:
        options.mode = SetMode::Join;
        given.join = true;
        break;
      case kCrlf:
        options.crlf = true;
        break;
      case kForce:
        options.force = true;
        break;
      case kNoWait:
        options.noWait = true;
        break;
      case kHelp:
        help = true;
        break;
      case kVersion:
        version = true;
        break;
      default:
        return optionError(c, argv[optind - 1]);
    }
  }
  if (help) {
    parsed.request = Request::Help;
    return parsed;
  }
  if (version) {
    parsed.request = Request::Version;
    return parsed;
  }

  if (!prefixGiven) return usageError("missing option -p PREFIX");
  if (const std::string problem = prefixProblem(options.prefix); !problem.empty()) {
    return usageError(problem);
  }
  const int operands = argc - optind;
  if (const std::string problem = setModeProblem(options, given, operands, argv + optind);
      !problem.empty()) {
    return usageError(problem);
  }
  if (options.mode != SetMode::Split) return parsed;
  if (const std::string problem = tagProblem(options.tag); !problem.empty()) {
    return usageError(problem);
  }
  // Without FILE, standard input is read.
  if (operands > 1) return usageError("extra operand " + quoted(argv[optind + 1]));
  options.file = operands == 0 ? "-" : argv[optind];
  if (options.file.empty()) return usageError("FILE is empty");
  return parsed;
}

const char* helpText() {
  return "Usage: splintra\n"
         "  or:  splintra [OPTION]... -p PREFIX [FILE]\n"
         "  or:  splintra --check -p PREFIX [-C DIR]\n"
         "  or:  splintra --join [--crlf] [--force] -p PREFIX [-C DIR]\n"
         "Turn one long text file into numbered page files PREFIX001.ASC, PREFIX002.ASC,\n"
         "... of up to 60 lines, each under a header line with a tag and the page number.\n"
         "A job takes a text of any number of lines: the page numbers have 3 digits, or\n"
         "as many as the last one has (PREFIX0001.ASC to PREFIX1739.ASC), and the last\n"
         "page keeps every line, empty ones too.\n"
         "\n"
         "Without arguments, the screen program: type the input file, the prefix and the\n"
         "tag into its form. With -p, one job and no screen; without FILE, or when FILE\n"
         "is -, standard input is read.\n"
         "With --check or --join, the set of PREFIX is read back instead.\n"
         "\n"
         "  -p, --prefix=PREFIX    first part of every page file name, 1 to 5 characters\n"
         "                         (upper-cased; no blank and none of / \\ : * ? . \" < > |\n"
         "                         + , ; = [ ])\n"
         "  -t, --tag=TAG          header text of every page: UTF-8, no control\n"
         "                         character, at most 30 columns wide\n"
         "  -y, --yes              delete an earlier set first: every file named PREFIX,\n"
         "                         digits and .ASC (of any width, in any letter case)\n"
         "  -n, --dry-run          list the files that would be deleted and the page\n"
         "                         files that would be written, with their lines;\n"
         "                         change nothing\n"
         "      --lf               Linux line rules (the default), as wc -l counts lines\n"
         "      --dos              DOS line rules, those of the screen program, and its\n"
         "                         limits: 4,019 lines at most, a last page without the\n"
         "                         empty lines\n"
         "  -C, --directory=DIR    write the page files into DIR (FILE is still taken\n"
         "                         from where the command was started)\n"
         "  -q, --quiet            no progress line and no summary\n"
         "      --no-wait          fail at once when another splintra works in the folder\n"
         "      --check            check the set of PREFIX (pages 1 to N, each whole, one\n"
         "                         tag, nothing left from another set); change nothing\n"
         "      --join             write the text the set holds to standard output, each\n"
         "                         line ended by LF; a set --check finds fault with is\n"
         "                         refused, and nothing is written\n"
         "      --crlf             with --join: end each line with CR LF\n"
         "      --force            with --join: write what there is, in page order, and\n"
         "                         name every problem\n"
         "      --help             show this help and exit\n"
         "      --version          show the version and exit\n"
         "\n"
         "Line rules:      default and --lf               --dos (the screen program's)\n"
         "  line end       LF; a CR before it goes too    CR LF, or a lone CR\n"
         "  lone CR        a character of the line        ends the line\n"
         "  lone LF        ends the line                  a character of the line\n"
         "  Ctrl-Z (1Ah)   a character of the line        ends the text\n"
         "  NUL byte       refuses the input as binary    dropped\n"
         "By default a text has the lines wc -l counts, and one more when its last line\n"
         "has no LF. A line holds at most 32,767 bytes. The pages end every line with\n"
         "CR LF; give --dos to get the pages the screen program writes.\n"
         "\n"
         "Standard output gets the names of the page files written, in page order.\n"
         "\n"
         "Exit status:\n"
         "  0        the page files were written; the set is whole\n"
         "  1        a file error, a binary input or a line too long, or no such input\n"
         "  2        a usage error\n"
         "  3        an earlier set exists and --yes was not given\n"
         "  4        with --dos, the input is too large (4,020 lines or more)\n"
         "  5        --check, --join: the set is not whole, or there is none\n"
         "  128+n    ended by signal n\n"
         "\n"
         "The screen, the keys, the page-file layout and more: man splintra\n";
}

std::string versionText(const char* version) {
  return std::string("splintra ") + version +
         "\n"
         "Copyright (C) 2026 The Splintra authors\n"
         "License: MIT <https://opensource.org/licenses/MIT>\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace splintra::cli
