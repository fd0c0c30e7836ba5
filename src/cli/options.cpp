#include "cli/options.h"

#include <algorithm>
#include <cstdlib>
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

// The options, long and short. Names are held in the table itself, not pointed to: a table
// of pointers is one more to relocate at every start.
struct OptionName {
  char name[10];  // the long name
  char letter;    // the short one, or 0
  bool argument;  // it takes one
  int code;       // the letter, or a LongOnly
};

// An abbreviation that fits several is named with them in this order.
// clang-format off
constexpr OptionName kOptions[] = {
    {"prefix", 'p', true, 'p'},
    {"tag", 't', true, 't'},
    {"yes", 'y', false, 'y'},
    {"directory", 'C', true, 'C'},
    {"dry-run", 'n', false, 'n'},
    {"dos", 0, false, kDos},
    {"lf", 0, false, kLf},
    {"quiet", 'q', false, 'q'},
    {"no-wait", 0, false, kNoWait},
    {"check", 0, false, kCheck},
    {"join", 0, false, kJoin},
    {"crlf", 0, false, kCrlf},
    {"force", 0, false, kForce},
    {"help", 0, false, kHelp},
    {"version", 0, false, kVersion},
};
// clang-format on

Parsed usageError(std::string message) {
  // Starts from a fresh Parsed, so options read before the error do not reach the caller.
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
  // Reached only by a value that has no case above, which then counts as no problem; a new kind of
  // fault needs its own case to be reported.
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
  for (const OptionName& o : kOptions) {
    if (std::string_view(o.name).substr(0, name.size()) == name) found.emplace_back(o.name);
  }
  return found;
}

// What is wrong with a long option that was not taken: unknown, an abbreviation of more
// than one, or an argument given to one that takes none.
std::string longOptionProblem(std::string_view given) {
  // Relies on the caller having seen the leading "--". Without a '=', find gives npos and the
  // whole name is kept; "--quiet=5" is cut to "quiet".
  std::string_view name = given.substr(2);
  name = name.substr(0, name.find('='));
  const std::vector<std::string> candidates = longOptionsStartingWith(name);
  if (candidates.empty()) return "unrecognized option " + quoted(std::string(given));
  // A name that fits one option, or is spelled out in full, is one getopt_long can resolve, so the
  // fault left is an argument it does not take. "--qui=1" finds just "quiet" and is reported under
  // the full name '--quiet'.
  if (candidates.size() == 1 ||
      std::find(candidates.begin(), candidates.end(), name) != candidates.end()) {
    const std::string full = candidates.size() == 1 ? candidates.front() : std::string(name);
    return "option " + quoted("--" + full) + " doesn't allow an argument";
  }
  // For "--d" the message lists '--directory', '--dry-run' and '--dos'.
  std::string message =
      "option " + quoted("--" + std::string(name)) + " is ambiguous; possibilities:";
  for (const std::string& candidate : candidates) message += " " + quoted("--" + candidate);
  return message;
}

// The usage error for an option without its argument (missing) or an unknown, ambiguous or
// misused one; `given` is the argument being read, `letter` the short option in it.
Parsed optionError(bool missing, std::string_view given, char letter) {
  const bool longForm = given.rfind("--", 0) == 0;
  const std::string shortName = quoted(std::string(1, letter));
  if (missing) {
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
                           char* const* operand) {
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

// The arguments read one at a time, as options and operands: options and operands may
// come in any order (with POSIXLY_CORRECT set, the first operand ends the options), "--"
// ends the options and a lone "-" is an operand; a short option
// that takes an argument takes the rest of its word or else the next word, a long one the
// text after "=" or else the next word; a long name may be shortened to any beginning
// that fits it alone (or is its whole name).
class ArgumentReader {
 public:
  ArgumentReader(int argc, char** argv)
      : argc_(argc), argv_(argv), inOrder_(std::getenv("POSIXLY_CORRECT") != nullptr) {}

  enum class Kind { Option, Done, Missing, Invalid };
  struct Step {
    Kind kind = Kind::Done;
    int code = 0;                 // an Option's code
    const char* value = nullptr;  // its argument, when it takes one
  };

  // The next option, or Done once every argument is read (the operands are then
  // operands()); Missing or Invalid, with given() and letter() telling which.
  Step next() {
    if (cluster_ != nullptr && *cluster_ != '\0') return shortOption();
    cluster_ = nullptr;
    while (at_ < argc_) {
      char* word = argv_[at_++];
      given_ = word;
      if (word[0] != '-' || word[1] == '\0') {
        operands_.push_back(word);
        if (inOrder_) {
          while (at_ < argc_) operands_.push_back(argv_[at_++]);
        }
      } else if (word[1] != '-') {
        cluster_ = word + 1;
        return shortOption();
      } else if (word[2] == '\0') {
        while (at_ < argc_) operands_.push_back(argv_[at_++]);
      } else {
        return longOption(word + 2);
      }
    }
    return {};
  }

  const std::vector<char*>& operands() const { return operands_; }
  std::string_view given() const { return given_; }
  char letter() const { return letter_; }

 private:
  Step shortOption() {
    letter_ = *cluster_++;
    const OptionName* found = nullptr;
    for (const OptionName& o : kOptions) {
      if (o.letter != 0 && o.letter == letter_) found = &o;
    }
    if (found == nullptr) return {Kind::Invalid};
    if (!found->argument) return {Kind::Option, found->code};
    const char* value = cluster_;
    cluster_ = nullptr;
    if (*value == '\0') {
      if (at_ == argc_) return {Kind::Missing};
      value = argv_[at_++];
    }
    return {Kind::Option, found->code, value};
  }

  Step longOption(const char* text) {
    const std::string_view word(text);
    const std::size_t at = word.find('=');
    const std::string_view name = word.substr(0, at);
    const char* equals = at == std::string_view::npos ? nullptr : text + at;
    const OptionName* found = nullptr;
    int fits = 0;
    for (const OptionName& o : kOptions) {
      if (std::string_view(o.name) == name) {
        found = &o;
        fits = 1;
        break;
      }
      if (!name.empty() && std::string_view(o.name).substr(0, name.size()) == name) {
        found = &o;
        ++fits;
      }
    }
    if (fits != 1) return {Kind::Invalid};
    if (!found->argument) {
      if (equals != nullptr) return {Kind::Invalid};
      return {Kind::Option, found->code};
    }
    if (equals != nullptr) return {Kind::Option, found->code, equals + 1};
    if (at_ == argc_) return {Kind::Missing};
    return {Kind::Option, found->code, argv_[at_++]};
  }

  int argc_;
  char** argv_;
  bool inOrder_;
  int at_ = 1;
  const char* cluster_ = nullptr;  // the rest of a word of short options
  std::string_view given_;
  char letter_ = 0;
  std::vector<char*> operands_;
};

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

  // The program reports the errors itself, naming the argument.
  ArgumentReader reader(argc, argv);
  for (;;) {
    const ArgumentReader::Step step = reader.next();
    if (step.kind == ArgumentReader::Kind::Done) break;
    if (step.kind != ArgumentReader::Kind::Option) {
      return optionError(step.kind == ArgumentReader::Kind::Missing, reader.given(),
                         reader.letter());
    }
    const char* value = step.value;
    switch (step.code) {
      case 'p':
        options.prefix = files::asciiUpper(value);
        prefixGiven = true;
        break;
      case 't':
        options.tag = value;
        given.tag = true;
        break;
      case 'y':
        options.yes = true;
        break;
      case 'n':
        options.dryRun = true;
        break;
      case 'C':
        options.directory = value;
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
        return optionError(false, reader.given(), reader.letter());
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
  const std::vector<char*>& operand = reader.operands();
  const int operands = static_cast<int>(operand.size());
  if (const std::string problem = setModeProblem(options, given, operands, operand.data());
      !problem.empty()) {
    return usageError(problem);
  }
  if (options.mode != SetMode::Split) return parsed;
  if (const std::string problem = tagProblem(options.tag); !problem.empty()) {
    return usageError(problem);
  }
  // Without FILE, standard input is read.
  if (operands > 1) return usageError("extra operand " + quoted(operand[1]));
  options.file = operands == 0 ? "-" : operand[0];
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

// version must be a terminated string, not null, as it is appended directly; it ends up on the
// first line, after the program's name.
std::string versionText(const char* version) {
  return std::string("splintra ") + version +
         "\n"
         "Copyright (C) 2026 The Splintra authors\n"
         "License: MIT <https://opensource.org/licenses/MIT>\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace splintra::cli
