// The command line, run as a process: every option, exit status and bad input.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/final_page.h"
#include "engine/line_passes.h"
#include "engine/split_progress.h"
#include "files/folder_lock.h"
#include "files/folder_names.h"
#include "testing/commands.h"
#include "testing/creation_watch.h"
#include "testing/engine_fixtures.h"
#include "testing/file_helpers.h"
#include "testing/program_runs.h"
#include "testing/scratch_directory.h"

namespace splintra::cli {
namespace {

using namespace splintra::test;

using Names = std::vector<std::string>;

constexpr char kTry[] = "Try 'splintra --help' for more information.\n";

class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override { ::chmod(scratch.path().c_str(), 0777); }
  ProgramRun job(std::vector<std::string> arguments, std::string input = "") {
    return runSplintra(scratch.path(), std::move(arguments), std::move(input));
  }
  std::string file(const std::string& name) const { return readFile(scratch / name); }
  ScratchDirectory scratch;
};

// Usage errors: status 2, one line naming what is wrong, the pointer to --help, and the
// folder left as it was.
TEST_F(CommandLineTest, UsageErrorsNameTheArgumentAndChangeNothing) {
  writeFile(scratch / "REPORT.TXT", crlfLines(130));
  writeFile(scratch / "ABC002.ASC", crlfLines(3));
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  const Case cases[] = {
      {{"REPORT.TXT"}, "splintra: missing option -p PREFIX\n"},
      {{"-p", "ABCDEF", "REPORT.TXT"}, "splintra: prefix 'ABCDEF' is longer than 5 characters\n"},
      {{"-p", "", "REPORT.TXT"}, "splintra: the prefix is empty\n"},
      {{"-p", "a*", "REPORT.TXT"},
       "splintra: prefix 'A*' holds a character a file name may "
       "not hold (/ \\ : * ? . \" < > | + , ; = [ ])\n"},
      {{"-p", "../x", "REPORT.TXT"}, nullptr},
      {{"-p", "a b", "REPORT.TXT"}, "splintra: prefix 'A B' holds a blank\n"},
      {{"-p", "x ", "REPORT.TXT"}, "splintra: prefix 'X ' holds a blank\n"},
      {{"-p", "\xc3\xa9", "REPORT.TXT"}, nullptr},
      {{"-p", "a\tb", "REPORT.TXT"}, nullptr},
      {{"-p", "abc", "abc002.asc"},
       "splintra: prefix 'ABC': the input ABC002.ASC is one of the files ABC<number>.ASC\n"},
      {{"-p", "x", "-t", std::string(31, 't'), "REPORT.TXT"},
       "splintra: tag 'ttttttttttttttttttttttttttttttt' is 31 columns wide; a tag takes at most "
       "30\n"},
      {{"-p", "x", "-t", "a\x01z", "REPORT.TXT"}, nullptr},
      {{"-p", "x", "--bogus", "REPORT.TXT"}, "splintra: unrecognized option '--bogus'\n"},
      {{"-p", "x", "--bogus=1", "REPORT.TXT"}, "splintra: unrecognized option '--bogus=1'\n"},
      {{"-p", "x", "-z", "REPORT.TXT"}, "splintra: invalid option -- 'z'\n"},
      {{"-p", "x", "--d", "REPORT.TXT"},
       "splintra: option '--d' is ambiguous; possibilities: '--directory' '--dry-run' '--dos'\n"},
      {{"-p", "x", "--d=out", "REPORT.TXT"},
       "splintra: option '--d' is ambiguous; possibilities: '--directory' '--dry-run' '--dos'\n"},
      {{"-p", "x", "--yes=1", "REPORT.TXT"},
       "splintra: option '--yes' doesn't allow an argument\n"},
      {{"-p", "x", "--do=1", "REPORT.TXT"}, "splintra: option '--dos' doesn't allow an argument\n"},
      {{"REPORT.TXT", "-p"}, "splintra: option requires an argument -- 'p'\n"},
      {{"REPORT.TXT", "--prefix"}, "splintra: option '--prefix' requires an argument\n"},
      {{"-p", "x", "REPORT.TXT", "OTHER.TXT"}, "splintra: extra operand 'OTHER.TXT'\n"},
      {{"-p", "x", "-C", "", "REPORT.TXT"}, "splintra: option -C names no folder\n"},
  };
  const Names before = sortedEntriesOf(scratch.path());
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& a : c.arguments) shown += "[" + a + "]";
    const ProgramRun r = job(c.arguments);
    EXPECT_EQ(r.status, 2) << shown;
    EXPECT_EQ(r.out, "") << shown;
    if (c.message != nullptr) {
      EXPECT_EQ(r.err, c.message + std::string(kTry)) << shown;
    } else {
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << shown << r.err;
      EXPECT_EQ(r.err.rfind("splintra: ", 0), 0u) << shown << r.err;
      EXPECT_NE(r.err.find(kTry), std::string::npos) << shown << r.err;
    }
    EXPECT_EQ(sortedEntriesOf(scratch.path()), before) << shown;
  }
}

TEST_F(CommandLineTest, HelpAndVersion) {
  ProgramRun r = job({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "splintra " SPLINTRA_TEST_VERSION);
  EXPECT_NE(r.out.find("\nCopyright (C) 2026 The Splintra authors\n"), std::string::npos);
  EXPECT_NE(r.out.find("\nLicense: MIT"), std::string::npos);
  EXPECT_EQ(r.err, "");

  r = job({"-p", "x", "--he", "nothere.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // --help wins over everything else on the line, says every exit status and which line
  // rules apply.
  for (const char* text :
       {"-p, --prefix=PREFIX", "--lf", "Linux line rules (the default)", "--dos",
        "Line rules:", "wc -l", "refuses the input as binary", "give --dos to get", "--no-wait",
        "-C, --directory=DIR", "  3 ", "  4 ", "128+n", "man splintra"}) {
    EXPECT_NE(r.out.find(text), std::string::npos) << text;
  }
  std::size_t start = 0;
  while (start < r.out.size()) {
    const std::size_t end = r.out.find('\n', start);
    EXPECT_LE(end - start, 79u) << r.out.substr(start, end - start);
    start = end + 1;
  }
}

// A write of --help or --version that fails is an error, not a silent success.
TEST_F(CommandLineTest, AFailedWriteOfHelpOrVersionIsStatusOne) {
  for (const char* option : {"--help", "--version"}) {
    const pid_t pid = [&] {
      ProgramLaunch launch;
      launch.program = programPath();
      launch.arguments = {option};
      return startProgram(launch, "/dev/full", scratch / "err", "/dev/null");
    }();
    EXPECT_EQ(programStatus(pid), 1) << option;
    EXPECT_EQ(file("err"), "splintra: write error: No space left on device\n") << option;
  }
}

// Fatal file errors and missing input: status 1, the file named as typed or as on disk,
// nothing written.
TEST_F(CommandLineTest, FileErrorsAreStatusOneAndWriteNothing) {
  writeFile(scratch / "REPORT.TXT", crlfLines(130));
  std::filesystem::create_directory(scratch / "Docs");
  std::filesystem::create_directory(scratch / "OUT");
  writeFile(scratch / "PLAIN", "x");
  struct Case {
    std::vector<std::string> arguments;
    std::string input;
    const char* message;
  };
  const Case cases[] = {
      {{"-p", "x", "nothere.txt"}, "", "splintra: File not found: nothere.txt\n"},
      {{"-p", "x", "nodir/report.txt"}, "", "splintra: Path not found: nodir/report.txt\n"},
      {{"-p", "x", "docs"}, "", "splintra: Not a file but a folder: Docs\n"},
      {{"-p", "x", "-C", "missing", "REPORT.TXT"}, "", "splintra: missing: No such folder\n"},
      {{"-p", "x", "-C", "PLAIN", "REPORT.TXT"}, "", "splintra: Not a folder: PLAIN\n"},
      {{"-p", "x", "-"},
       "a\r\n" + std::string(40000, 'w') + "\r\n",
       "splintra: standard input: line 2 is 40,000 bytes long; a line holds at most 32,767\n"},
      {{"-p", "x", "--lf", "-"},
       std::string(40000, 'w'),
       "splintra: standard input: line 1 is 40,000 bytes long; a line holds at most 32,767\n"},
  };
  const Names before = sortedEntriesOf(scratch.path());
  for (const Case& c : cases) {
    const ProgramRun r = job(c.arguments, c.input);
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(sortedEntriesOf(scratch.path()), before) << c.message;
    EXPECT_TRUE(std::filesystem::is_empty(scratch / "OUT"));
  }
}

// A page past the file-size limit is "Disk full" naming it, not death by SIGXFSZ.
TEST_F(CommandLineTest, TheFileSizeLimitIsDiskFull) {
  std::string text;
  for (int i = 1; i <= 130; ++i) text += std::to_string(i) + std::string(100, 'f') + "\r\n";
  writeFile(scratch / "REPORT.TXT", text);
  ProgramLaunch launch;
  launch.program = programPath();
  launch.arguments = {"-p", "abc", "REPORT.TXT"};
  launch.directory = scratch.path();
  launch.wrapper = {"sh", "-c", "ulimit -f 2 && exec \"$0\" \"$@\""};
  const ProgramRun r = runProgram(launch);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "splintra: Disk full: ABC001.ASC\n");
  EXPECT_EQ(r.out, "");
}

// What root may do anyway is tried as nobody: an input that cannot be read, a folder that
// cannot be written.
TEST_F(CommandLineTest, NoReadOrWritePermissionIsStatusOne) {
  writeFile(scratch / "secret.txt", crlfLines(10));
  ::chmod((scratch / "secret.txt").c_str(), 0200);
  writeFile(scratch / "REPORT.TXT", crlfLines(10));
  ::chmod((scratch / "REPORT.TXT").c_str(), 0644);
  std::filesystem::create_directory(scratch / "ro");
  ::chmod((scratch / "ro").c_str(), 0555);
  // Writable but not listable: its set cannot be seen, so nothing is deleted or written.
  std::filesystem::create_directory(scratch / "unlisted");
  writeFile(scratch / "unlisted/X001.ASC", "old\r\n");
  ::chmod((scratch / "unlisted/X001.ASC").c_str(), 0666);
  ::chmod((scratch / "unlisted").c_str(), 0333);
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const std::string unlisted = "splintra: Permission denied: " + (scratch / "unlisted") + "\n";
  const Case cases[] = {
      {{"-p", "x", "SECRET.TXT"}, "splintra: Permission denied: secret.txt\n"},
      {{"-p", "x", "-C", "ro", "REPORT.TXT"}, "splintra: Permission denied: ro\n"},
      {{"-p", "x", "-C", "ro", "-n", "REPORT.TXT"}, "splintra: Permission denied: ro\n"},
      {{"-p", "x", "-y", "-C", "unlisted", "REPORT.TXT"}, unlisted},
      {{"-p", "z", "-C", "unlisted", "REPORT.TXT"}, unlisted},
  };
  const Names before = sortedEntriesOf(scratch.path());
  for (const Case& c : cases) {
    ProgramLaunch launch;
    launch.program = programPath();
    launch.arguments = c.arguments;
    launch.directory = scratch.path();
    launch.wrapper = asNobody();
    const ProgramRun r = runProgram(launch);
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(sortedEntriesOf(scratch.path()), before);
    EXPECT_TRUE(std::filesystem::is_empty(scratch / "ro"));
  }
  ::chmod((scratch / "unlisted").c_str(), 0755);
  EXPECT_EQ(sortedEntriesOf(scratch / "unlisted"), Names{"X001.ASC"});
  EXPECT_EQ(file("unlisted/X001.ASC"), "old\r\n");
}

// Any member of the set stops a job without --yes; with it, every member goes first, each
// named, and the pages are 1 to N.
TEST_F(CommandLineTest, AnEarlierSetNeedsYes) {
  writeFile(scratch / "REPORT.TXT", crlfLines(130));
  writeFile(scratch / "abc001.asc", "old 1\r\n");
  writeFile(scratch / "ABC009.ASC", "old 9\r\n");
  writeFile(scratch / "ABOUT.ASC", "not of the set\r\n");
  const std::string refusal =
      "splintra: ABC<number>.ASC matches 2 files (ABC009.ASC, abc001.asc); --yes deletes them "
      "first\n";
  ProgramRun r = job({"-p", "abc", "REPORT.TXT"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, refusal);
  EXPECT_EQ(r.out, "");
  // The dry run shows the members and the refusal, and stops as the real run does.
  r = job({"-n", "-p", "abc", "REPORT.TXT"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, refusal);
  EXPECT_EQ(r.out,
            "member ABC009.ASC\nmember abc001.asc\n"
            "stop with status 3 (--yes deletes the members first)\n");
  EXPECT_EQ(file("abc001.asc"), "old 1\r\n");

  // A dry run with --yes lists what it would delete and write, sorted, and deletes nothing.
  r = job({"--yes", "--dry-run", "-p", "abc", "REPORT.TXT"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "delete ABC009.ASC\ndelete abc001.asc\n"
            "write ABC001.ASC: lines 1 to 59\n"
            "write ABC002.ASC: lines 60 to 119\n"
            "write ABC003.ASC: lines 120 to 130\n");
  EXPECT_EQ(sortedEntriesOf(scratch.path()),
            (Names{"ABC009.ASC", "ABOUT.ASC", "REPORT.TXT", "abc001.asc"}));

  r = job({"-y", "-p", "abc", "REPORT.TXT"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "ABC001.ASC\nABC002.ASC\nABC003.ASC\n");
  EXPECT_EQ(r.err,
            "splintra: deleted ABC009.ASC\nsplintra: deleted abc001.asc\n"
            "REPORT.TXT: 130 lines in 3 page files, ABC001.ASC to ABC003.ASC\n");
  EXPECT_EQ(sortedEntriesOf(scratch.path()),
            (Names{"ABC001.ASC", "ABC002.ASC", "ABC003.ASC", "ABOUT.ASC", "REPORT.TXT"}));
}

// Under --dos, the screen program's limit: 4,020 lines are refused.
TEST_F(CommandLineTest, TooLargeInputsAreStatusFourUnderDosAndWriteNothing) {
  writeFile(scratch / "BIG.TXT", crlfLines(4020));
  writeFile(scratch / "BIG001.ASC", "old\r\n");
  const Names before = sortedEntriesOf(scratch.path());
  struct Case {
    Names arguments;
    std::string input;
    const char* message;
  };
  const Case cases[] = {
      {{"--dos", "-y", "-p", "big", "big.txt"},
       "",
       "splintra: File is too large to process: BIG.TXT (4,020 lines or more)\n"},
      {{"--dos", "-y", "-p", "big", "-"},
       crlfLines(4020),
       "splintra: File is too large to process: standard input (4,020 lines or more)\n"},
      {{"-y", "-p", "big", "--dos", "-"},
       crlfLines(5000, "\r"),
       "splintra: File is too large to process: standard input (4,020 lines or more)\n"},
      {{"--dos", "-y", "-n", "-p", "big", "-"},
       crlfLines(4020),
       "splintra: File is too large to process: standard input (4,020 lines or more)\n"},
  };
  for (const Case& c : cases) {
    const ProgramRun r = job(c.arguments, c.input);
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(sortedEntriesOf(scratch.path()), before);
    EXPECT_EQ(file("BIG001.ASC"), "old\r\n");
  }
  // 4,019 lines are split.
  const ProgramRun r = job({"--dos", "-y", "-q", "-p", "big", "-"}, crlfLines(4019));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 67);
}

// Runs a job on standard input fed through a FIFO with `chunk` over and over, without end.
ProgramRun runOnEndlessInput(const ScratchDirectory& scratch, const std::string& chunk,
                             Names arguments = {"-p", "y", "-"}) {
  ProgramLaunch launch;
  launch.program = programPath();
  launch.arguments = std::move(arguments);
  launch.directory = scratch.path();
  const std::string fifo = scratch / "fifo";
  if (::mkfifo(fifo.c_str(), 0666) != 0) throw std::runtime_error("mkfifo failed");
  const pid_t writer = ::fork();
  if (writer == 0) {
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    while (::write(fd, chunk.data(), chunk.size()) > 0) {
    }
    ::_exit(0);
  }
  launch.inputFile = fifo;
  const ProgramRun r = runProgram(launch);
  ::kill(writer, SIGKILL);
  ::waitpid(writer, nullptr, 0);
  return r;
}

// Under --dos an endless stream of lines is refused while it arrives, not after.
TEST_F(CommandLineTest, AnEndlessStandardInputStopsAtLine4020UnderDos) {
  // A stream of CRs that never ends.
  const ProgramRun r =
      runOnEndlessInput(scratch, std::string(65536, '\r'), {"--dos", "-p", "y", "-"});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(sortedEntriesOf(scratch.path()), Names{"fifo"});
}

// So is an endless line: it is too long long before the stream ends, and is read on only so
// far for its length.
TEST_F(CommandLineTest, AnEndlessLineOnStandardInputStopsAsTooLong) {
  const ProgramRun r = runOnEndlessInput(scratch, std::string(65536, 'x'));
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(std::regex_match(r.err, std::regex("splintra: standard input: line 1 is at least "
                                                 "[0-9,]{10} bytes long; a line holds at most "
                                                 "32,767\n")))
      << r.err;
  EXPECT_EQ(sortedEntriesOf(scratch.path()), Names{"fifo"});
}

// The jobs that succeed: names on stdout in page order, the summary on stderr (it is no
// terminal here), and the pages where they belong.
TEST_F(CommandLineTest, JobsWriteTheirPagesAndNameThem) {
  const std::string deep =
      "a folder with a rather long name/and another one inside it, just as long/"
      "and a third, so the path is well past eighty characters";
  std::filesystem::create_directories(scratch / deep);
  writeFile(scratch / (deep + "/Notes.txt"), crlfLines(61));
  writeFile(scratch / "REPORT.TXT", crlfLines(130));
  writeFile(scratch / "-x.txt", crlfLines(2));
  writeFile(scratch / "c:odd\\name.txt", crlfLines(3));
  std::filesystem::create_directory(scratch / "out");
  struct Case {
    Names arguments;
    std::string input;
    const char* out;
    const char* err;
    const char* folder;  // where the pages are
  };
  const std::string deepNotes = deep + "/NOTES.TXT";
  const std::string deepErr = deep + "/Notes.txt: 61 lines in 2 page files, D001.ASC to D002.ASC\n";
  const Case cases[] = {
      {{"-p", "abc", "-t", "Quarterly", "report.txt"},
       "",
       "ABC001.ASC\nABC002.ASC\nABC003.ASC\n",
       "REPORT.TXT: 130 lines in 3 page files, ABC001.ASC to ABC003.ASC\n",
       "."},
      {{"--pre=q", "--ta=Q3", "--qu", "REPORT.TXT"}, "", "Q001.ASC\nQ002.ASC\nQ003.ASC\n", "", "."},
      {{"-p", "d", deepNotes}, "", "D001.ASC\nD002.ASC\n", deepErr.c_str(), "."},
      {{"-p", "m", "--", "-x.txt"},
       "",
       "M001.ASC\n",
       "-x.txt: 2 lines in 1 page file, M001.ASC\n",
       "."},
      {{"-p", "o", "c:odd\\name.txt"},
       "",
       "O001.ASC\n",
       "c:odd\\name.txt: 3 lines in 1 page file, O001.ASC\n",
       "."},
      {{"-C", "out", "-p", "c", "REPORT.TXT"},
       "",
       "out/C001.ASC\nout/C002.ASC\nout/C003.ASC\n",
       "REPORT.TXT: 130 lines in 3 page files, out/C001.ASC to out/C003.ASC\n",
       "."},
      {{"-C", "out/", "-p", "e", "-"},
       crlfLines(3),
       "out/E001.ASC\n",
       "standard input: 3 lines in 1 page file, out/E001.ASC\n",
       "."},
      {{"-p", "s", "-"},
       crlfLines(70),
       "S001.ASC\nS002.ASC\n",
       "standard input: 70 lines in 2 page files, S001.ASC to S002.ASC\n",
       "."},
  };
  for (const Case& c : cases) {
    const ProgramRun r = job(c.arguments, c.input);
    EXPECT_EQ(r.status, 0) << c.out << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    std::size_t at = 0;
    for (std::size_t next; (next = std::string(c.out).find('\n', at)) != std::string::npos;
         at = next + 1) {
      const std::string page = std::string(c.out).substr(at, next - at);
      EXPECT_TRUE(std::filesystem::is_regular_file(scratch / (std::string(c.folder) + "/" + page)))
          << page;
    }
  }
  EXPECT_EQ(sortedEntriesOf(scratch / deep), Names{"Notes.txt"});
  // The tag is on the header line.
  EXPECT_NE(file("ABC001.ASC").find("Quarterly"), std::string::npos);
}

// The line rules: Linux rules by default and with --lf (an LF ends a line, a CR before it
// goes with it, a lone CR is a character), the screen program's with --dos (CR LF or a lone
// CR ends a line, a lone LF stays inside it); the last of the two given wins. The pages are those
// the engine writes for the same text under the same rule, from a file and from standard input
// alike.
TEST_F(CommandLineTest, LinuxLineRulesByDefaultAndDosRulesOnRequest) {
  const struct {
    const char* name;
    std::string text;
    int linuxLines;
    int dosLines;
  } texts[] = {
      {"LF", crlfLines(100, "\n"), 100, 1},
      {"CR LF", crlfLines(100), 100, 100},
      {"mixed", "a\nb\r\nc\rd\n\ne\n\r\r\nf" + crlfLines(70, "\n"), 76, 4},
      {"lone CRs", crlfLines(100, "\r"), 1, 100},
  };
  const struct {
    Names options;
    engine::LineRules rules;
  } rules[] = {
      {{}, engine::LineRules::Linux},
      {{"--lf"}, engine::LineRules::Linux},
      {{"--dos"}, engine::LineRules::Dos},
      {{"--lf", "--dos"}, engine::LineRules::Dos},
      {{"--dos", "--lf"}, engine::LineRules::Linux},
  };
  for (const auto& t : texts) {
    writeFile(scratch / "INPUT.TXT", t.text);
    for (const auto& rule : rules) {
      for (const bool fromPipe : {false, true}) {
        std::string shown = std::string(t.name) + (fromPipe ? " on a pipe" : " in a file");
        for (const auto& o : rule.options) shown += " " + o;
        SCOPED_TRACE(shown);
        ScratchDirectory expected;
        {
          CurrentDirectoryGuard inFolder(expected.path());
          writeFile(expected / "INPUT.TXT", t.text);
          engine::SplitJob engineJob{"INPUT.TXT", "T", "", rule.rules};
          engine::LineStore store(engine::LineStore::kInitialSlots);
          engine::SilentProgress quiet;
          auto examination = engine::examineInput(engineJob, store, quiet);
          files::FolderNames names;  // the job's, for its pages and its final page
          const engine::SplitOutcome split =
              engine::splitInput(engineJob, std::move(examination), store, quiet, &names);
          const auto lines = split.linesRead;
          engine::completeFinalPage(engineJob, store, lines, quiet, &names);
        }
        for (const auto& name : sortedEntriesOf(scratch.path())) {
          if (name != "INPUT.TXT") std::filesystem::remove(scratch / name);
        }
        Names arguments = {"-y", "-p", "t"};
        arguments.insert(arguments.end(), rule.options.begin(), rule.options.end());
        arguments.push_back(fromPipe ? "-" : "INPUT.TXT");
        const ProgramRun r = job(arguments, fromPipe ? t.text : "");
        EXPECT_EQ(r.status, 0) << r.err;
        const int lines = rule.rules == engine::LineRules::Linux ? t.linuxLines : t.dosLines;
        const std::string summaryStart = std::string(fromPipe ? "standard input" : "INPUT.TXT") +
                                         ": " + std::to_string(lines) +
                                         (lines == 1 ? " line in " : " lines in ");
        EXPECT_EQ(r.err.rfind(summaryStart, 0), 0u) << r.err;
        std::string names;
        for (const auto& name : sortedEntriesOf(expected.path())) {
          if (name == "INPUT.TXT") continue;
          names += name + "\n";
          EXPECT_EQ(file(name), readFile(expected / name)) << name;
        }
        EXPECT_EQ(r.out, names);
      }
    }
  }
}

// Counts are printed with their thousands grouped, in the summary and in the dry run.
TEST_F(CommandLineTest, CountsGroupTheirThousands) {
  writeFile(scratch / "LONG.TXT", crlfLines(3000));
  ProgramRun r = job({"-n", "-p", "t", "LONG.TXT"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\nwrite T017.ASC: lines 960 to 1,019\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nwrite T050.ASC: lines 2,940 to 2,999\nwrite T051.ASC: line 3,000\n"),
            std::string::npos)
      << r.out;
  r = job({"-p", "t", "LONG.TXT"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "LONG.TXT: 3,000 lines in 51 page files, T001.ASC to T051.ASC\n");
}

// A FILE that is a pipe, as the shell's <(...) gives one, is read like standard input.
TEST_F(CommandLineTest, APipeAsFileIsReadOnce) {
  ScratchDirectory streams;
  writeFile(streams / "script", "cd '" + scratch.path() + "' && '" + programPath() +
                                    "' -p p <(sleep 0.2; printf 'one\\r\\ntwo\\r\\n')");
  ASSERT_EQ(std::system(("bash '" + (streams / "script") + "' >'" + (streams / "out") + "' 2>'" +
                         (streams / "err") + "'")
                            .c_str()),
            0)
      << readFile(streams / "err");
  EXPECT_EQ(readFile(streams / "out"), "P001.ASC\n");
  EXPECT_NE(file("P001.ASC").find("one\r\ntwo\r\n"), std::string::npos);
}

TEST_F(CommandLineTest, TwoLinesEndedByLfOnAPipeMakeOnePageOfTwoLines) {
  const ProgramRun r = job({"-p", "t", "--lf", "-"}, "a\nb\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "T001.ASC\n");
  EXPECT_EQ(r.err, "standard input: 2 lines in 1 page file, T001.ASC\n");
  const std::string page = file("T001.ASC");
  EXPECT_EQ(page.substr(page.find("Page 1\r\n")), "Page 1\r\n\r\n\r\n\r\na\r\nb\r\n\r\n\r\n\r\n");
}

// One program per folder: --no-wait fails at once, the others wait and say so once.
TEST_F(CommandLineTest, TheFolderLockIsWaitedForOrRefused) {
  writeFile(scratch / "REPORT.TXT", crlfLines(130));
  files::FolderLock held;
  ASSERT_EQ(held.tryLock(scratch.path()), files::FolderLock::Result::Locked);

  ProgramRun r = job({"--no-wait", "-p", "a", "REPORT.TXT"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "splintra: another splintra is working in this folder\n");
  EXPECT_EQ(sortedEntriesOf(scratch.path()), Names{"REPORT.TXT"});

  ScratchDirectory streams;
  ProgramLaunch launch;
  launch.program = programPath();
  launch.arguments = {"-p", "b", "REPORT.TXT"};
  launch.directory = scratch.path();
  const pid_t waiting = startProgram(launch, streams / "out", streams / "err", "/dev/null");
  const auto told = [&] {
    return readFileIfPresent(streams / "err").value_or("").find('\n') != std::string::npos;
  };
  for (int i = 0; i < 1000 && !told(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(readFile(streams / "err"),
            "splintra: waiting: another splintra is working in this folder\n");
  EXPECT_EQ(sortedEntriesOf(scratch.path()), Names{"REPORT.TXT"});
  held.release();
  EXPECT_EQ(programStatus(waiting), 0);
  EXPECT_EQ(readFile(streams / "out"), "B001.ASC\nB002.ASC\nB003.ASC\n");

  // A signal while waiting ends it with 128 + n.
  ASSERT_EQ(held.tryLock(scratch.path()), files::FolderLock::Result::Locked);
  launch.arguments = {"-y", "-p", "b", "REPORT.TXT"};
  const pid_t killed = startProgram(launch, streams / "out", streams / "err", "/dev/null");
  for (int i = 0; i < 1000 && !told(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ::kill(killed, SIGTERM);
  EXPECT_EQ(programStatus(killed), 128 + SIGTERM);
}

// A terminating signal while a page file is made ends the job with 128 + n once that page
// is whole: every page on disk is complete, and no temporary page is left. The operator's
// signals end it at the first page that closes; any other terminating one (SIGUSR1, a
// real-time signal) waits until the last page is written.
TEST_F(CommandLineTest, ASignalNeverLeavesHalfAPage) {
  const std::string line(16000, 'L');
  std::string text;
  for (int i = 1; i <= 4019; ++i) text += std::to_string(i) + line + "\r\n";
  writeFile(scratch / "INPUT.TXT", text);
  struct Case {
    const char* moment;
    int signal;
    bool afterEveryPage;
  };
  for (const auto [moment, signal, afterEveryPage] :
       {Case{"ABC010.ASC", SIGTERM, false}, Case{"ABC067.ASC", SIGTERM, false},
        Case{"ABC010.ASC", SIGUSR1, true}, Case{"ABC010.ASC", SIGRTMIN + 2, true}}) {
    for (const auto& name : sortedEntriesOf(scratch.path())) {
      if (name != "INPUT.TXT") std::filesystem::remove(scratch / name);
    }
    CreationWatch watch(scratch.path());
    ProgramLaunch launch;
    launch.program = programPath();
    launch.arguments = {"-q", "-p", "abc", "-t", "T", "INPUT.TXT"};
    launch.directory = scratch.path();
    ScratchDirectory streams;
    const pid_t pid = startProgram(launch, streams / "out", streams / "err", "/dev/null");
    ASSERT_TRUE(watch.waitFor(moment)) << moment;
    // Stopped where it is, most likely inside that file, so that the signal cannot come
    // after the job however quick it is; it is acted on once the program goes on.
    ::kill(pid, SIGSTOP);
    ::kill(pid, signal);
    ::kill(pid, SIGCONT);
    const int status = programStatus(pid);
    const Names pages = sortedEntriesOf(scratch.path());
    if (afterEveryPage) {
      EXPECT_EQ(status, 128 + signal) << signal;
      EXPECT_EQ(pages.size(), 68u) << signal;
      EXPECT_EQ(readFile(streams / "out"), "") << signal;
    } else if (std::string(moment) == "ABC067.ASC") {
      // The final page is short work: the job may have ended before the signal came, and
      // either way every page is there.
      EXPECT_TRUE(status == 128 + signal || status == 0) << status;
      EXPECT_EQ(pages.size(), 68u);
    } else {
      EXPECT_EQ(status, 128 + signal) << moment;
      EXPECT_GE(pages.size(), 11u);
    }
    for (const auto& name : pages) {
      if (name == "INPUT.TXT") continue;
      EXPECT_NE(name, "ABC068.ASC");
      const std::string page = file(name);
      const int number = std::stoi(name.substr(3, 3));
      // Each page holds its last line and the trailer.
      const int last = number == 67 ? 4019 : 60 * number - 1;
      const std::string ending = std::to_string(last) + line + "\r\n\r\n\r\n\r\n";
      EXPECT_GE(page.size(), ending.size()) << name;
      EXPECT_EQ(page.substr(page.size() - std::min(page.size(), ending.size())), ending) << name;
    }
  }
}

// Many jobs with distinct prefixes in one folder at once, as xargs -P starts them.
TEST_F(CommandLineTest, ParallelJobsInOneFolderKeepTheirPagesApart) {
  for (int i = 0; i < 6; ++i) writeFile(scratch / ("IN" + std::to_string(i)), crlfLines(200 + i));
  ScratchDirectory streams;
  std::vector<pid_t> pids;
  for (int i = 0; i < 6; ++i) {
    ProgramLaunch launch;
    launch.program = programPath();
    launch.arguments = {"-q", "-p", "j" + std::to_string(i), "IN" + std::to_string(i)};
    launch.directory = scratch.path();
    pids.push_back(
        startProgram(launch, streams / ("out" + std::to_string(i)), "/dev/null", "/dev/null"));
  }
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(programStatus(pids[static_cast<std::size_t>(i)]), 0);
    const std::string prefix = "J" + std::to_string(i);
    EXPECT_EQ(
        readFile(streams / ("out" + std::to_string(i))),
        prefix + "001.ASC\n" + prefix + "002.ASC\n" + prefix + "003.ASC\n" + prefix + "004.ASC\n");
    EXPECT_NE(file(prefix + "004.ASC").find("line " + std::to_string(200 + i) + "\r\n"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace splintra::cli
