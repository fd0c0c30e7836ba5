// --check and --join run as a process: sets made by the program, then damaged in one way
// each; the round trip of texts through the pages and back; their usage errors and their
// failing standard output.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "testing/commands.h"
#include "testing/file_helpers.h"
#include "testing/program_runs.h"
#include "testing/random_bytes.h"
#include "testing/scratch_directory.h"
#include "testing/side_by_side.h"

namespace splintra::cli {
namespace {

using namespace splintra::test;
namespace fs = std::filesystem;

using Lines = std::vector<std::string>;

std::string lfText(const Lines& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

Lines numbered(int count, std::size_t width = 0) {
  Lines lines;
  for (int n = 1; n <= count; ++n) {
    std::string line = "line " + std::to_string(n);
    if (line.size() < width) line.resize(width, '.');
    lines.push_back(line);
  }
  return lines;
}

class SetModesTest : public ::testing::Test {
 public:
  ProgramRun run(std::vector<std::string> arguments, std::string input = "") {
    return runSplintra(scratch.path(), std::move(arguments), std::move(input));
  }
  // The set of ABC for the text, written by the program.
  void makeSet(const std::string& text, const std::string& prefix = "abc") {
    writeFile(scratch / "IN.TXT", text);
    const ProgramRun made = run({"-q", "-p", prefix, "-t", "Quarterly", "IN.TXT"});
    ASSERT_EQ(made.status, 0) << made.err;
    fs::remove(scratch / "IN.TXT");
  }
  // The scratch folder emptied: its files are deleted while the test goes on.
  void clear() {
    removal.remove(scratch.path());
    fs::create_directory(scratch.path());
  }
  ScratchDirectory scratch;
  BackgroundRemoval removal;
};

std::string messages(const Lines& lines) {
  std::string text;
  for (const auto& line : lines) text += "splintra: " + line + "\n";
  return text;
}

// Each damage of a five-page set, as --check, --join and --join --force tell it.
TEST_F(SetModesTest, DamagedSetsAreNamedAndRefused) {
  const std::string text = lfText(numbered(250));
  const auto page = [&](const std::string& name) { return readFile(scratch / name); };
  struct Case {
    const char* what;
    std::function<void()> damage;
    Lines messages;
    int status = 5;
  };
  const Case cases[] = {
      {"a page cut short",
       [&] {
         const std::string p = page("ABC003.ASC");
         writeFile(scratch / "ABC003.ASC", p.substr(0, p.find("line 150") + 4));
       },
       {"ABC003.ASC: cut short: the last line has no CR LF"}},
      {"a page with LF line ends",
       [&] {
         std::string lf;
         for (char c : page("ABC002.ASC"))
           if (c != '\r') lf += c;
         writeFile(scratch / "ABC002.ASC", lf);
       },
       {"ABC002.ASC: its lines end in LF, not CR LF"}},
      {"a tag that changes",
       [&] {
         std::string p = page("ABC004.ASC");
         p.replace(p.find("Quarterly"), 9, "Quarter-y");
         writeFile(scratch / "ABC004.ASC", p);
       },
       {"ABC004.ASC: tag \"Quarter-y\", where ABC001.ASC has \"Quarterly\""}},
      {"a header naming another page",
       [&] {
         std::string p = page("ABC002.ASC");
         p.replace(p.find("Page 2"), 6, "Page 3");
         writeFile(scratch / "ABC002.ASC", p);
       },
       {"ABC002.ASC: header says Page 3"}},
      {"two names that differ only in case",
       [&] { writeFile(scratch / "abc002.asc", page("ABC002.ASC")); },
       {"abc002.asc: the same page as ABC002.ASC (the names differ only in case)"}},
      {"a missing first page",
       [&] { fs::remove(scratch / "ABC001.ASC"); },
       {"ABC001.ASC: missing"}},
      {"a missing middle page",
       [&] { fs::remove(scratch / "ABC003.ASC"); },
       {"ABC003.ASC: missing"}},
      {"a missing final page",
       [&] { fs::remove(scratch / "ABC005.ASC"); },
       {"ABC005.ASC: missing: ABC004.ASC is a full page, and the final page follows the full "
        "pages"}},
      {"a page N + 1",
       [&] { writeFile(scratch / "ABC006.ASC", page("ABC002.ASC")); },
       {"ABC006.ASC: follows the final page ABC005.ASC: left from another set"}},
      {"a folder under a page name",
       [&] {
         fs::remove(scratch / "ABC002.ASC");
         fs::create_directory(scratch / "ABC002.ASC");
       },
       {"ABC002.ASC: a folder, not a page file"}},
      {"a FIFO under a page name",
       [&] {
         fs::remove(scratch / "ABC004.ASC");
         ASSERT_EQ(::mkfifo((scratch / "ABC004.ASC").c_str(), 0644), 0);
       },
       {"ABC004.ASC: a FIFO, not a page file"}},
      {"an empty folder",
       [&] {
         for (const auto& name : sortedEntriesOf(scratch.path())) fs::remove(scratch / name);
       },
       {"no page files of ABC (ABC001.ASC and on) in " + scratch.path()}},
      {"a set of width 4 beside one of width 3",
       [&] {
         writeFile(scratch / "ABC0001.ASC", page("ABC001.ASC"));
         writeFile(scratch / "ABC0002.ASC", page("ABC002.ASC"));
       },
       {"ABC0001.ASC: numbered in 4 digits, the set in 3",
        "ABC0002.ASC: numbered in 4 digits, the set in 3"}},
  };
  for (const Case& c : cases) {
    clear();
    makeSet(text);
    c.damage();
    const std::vector<std::string> before = sortedEntriesOf(scratch.path());
    const ProgramRun check = run({"--check", "-p", "abc"});
    EXPECT_EQ(check.status, c.status) << c.what;
    EXPECT_EQ(check.err, messages(c.messages)) << c.what;
    EXPECT_EQ(check.out, "") << c.what;

    const ProgramRun join = run({"--join", "-p", "abc"});
    EXPECT_EQ(join.status, c.status) << c.what;
    EXPECT_EQ(join.err, messages(c.messages)) << c.what;
    EXPECT_TRUE(join.out.empty()) << c.what;

    const ProgramRun forced = run({"--join", "--force", "-p", "abc"});
    EXPECT_EQ(forced.status, c.status) << c.what;
    EXPECT_EQ(forced.err, messages(c.messages)) << c.what;
    EXPECT_EQ(sortedEntriesOf(scratch.path()), before) << c.what;
  }
}

// What --force writes: every page there is, in page order, as well as each can be read.
TEST_F(SetModesTest, ForceWritesWhatThereIs) {
  const Lines lines = numbered(250);
  makeSet(lfText(lines));
  fs::remove(scratch / "ABC003.ASC");
  const ProgramRun forced = run({"--join", "--force", "-p", "abc"});
  EXPECT_EQ(forced.status, 5);
  Lines kept(lines.begin(), lines.begin() + 119);
  kept.insert(kept.end(), lines.begin() + 179, lines.end());
  EXPECT_EQ(forced.out, lfText(kept));
}

// A page that cannot be read, and a folder that cannot be listed, are file errors (status 1);
// tried as nobody, as root may read them anyway.
TEST_F(SetModesTest, UnreadablePagesAreFileErrors) {
  makeSet(lfText(numbered(250)));
  ::chmod(scratch.path().c_str(), 0755);
  ::chmod((scratch / "ABC002.ASC").c_str(), 0200);
  fs::create_directory(scratch / "unlisted");
  ::chmod((scratch / "unlisted").c_str(), 0333);
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const Case cases[] = {
      {{"--check", "-p", "abc"}, "splintra: ABC002.ASC: Permission denied\n"},
      {{"--join", "-p", "abc"}, "splintra: ABC002.ASC: Permission denied\n"},
      {{"--join", "-p", "abc", "-C", "unlisted"}, "splintra: Permission denied: unlisted\n"},
  };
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
  }
}

// A set refused after some of its text had gone to a regular file takes that text back.
TEST_F(SetModesTest, RefusedJoinLeavesNothingInAFile) {
  makeSet(lfText(numbered(250, 8000)));  // 2 MB: the output is written before page 5 is read
  std::string last = readFile(scratch / "ABC005.ASC");
  writeFile(scratch / "ABC005.ASC", last.substr(0, last.size() - 2));
  const ProgramRun join = run({"--join", "-p", "abc"});
  EXPECT_EQ(join.status, 5);
  EXPECT_EQ(join.err, messages({"ABC005.ASC: cut short: it does not end in three empty lines"}));
  EXPECT_EQ(join.out.size(), 0u);
}

// A whole set is told in one line; -q says nothing; -C names the pages from where the
// command runs.
TEST_F(SetModesTest, WholeSetIsToldInOneLine) {
  Lines lines = numbered(250);
  lines[244] = "";  // an empty line on the final page, where the command line keeps it
  makeSet(lfText(lines));
  const ProgramRun check = run({"--check", "-p", "abc"});
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.err, "");
  EXPECT_EQ(check.out, "ABC: 5 pages, 250 lines, tag \"Quarterly\": complete\n");
  EXPECT_EQ(run({"--check", "-q", "-p", "abc"}).out, "");

  fs::create_directory(scratch / "pages");
  for (const auto& name : sortedEntriesOf(scratch.path())) {
    if (name != "pages") fs::rename(scratch / name, scratch / ("pages/" + name));
  }
  fs::remove(scratch / "pages/ABC002.ASC");
  const ProgramRun elsewhere = run({"--check", "-p", "abc", "-C", "pages"});
  EXPECT_EQ(elsewhere.status, 5);
  EXPECT_EQ(elsewhere.err, messages({"pages/ABC002.ASC: missing"}));
}

// A last page that reads as a full page too is taken as the final page, and the line says
// that a later page could be missing.
TEST_F(SetModesTest, CheckSaysWhatThePagesCannotTell) {
  makeSet(lfText(numbered(117)));  // the final page: two empty lines and 58 lines
  const ProgramRun check = run({"--check", "-p", "abc"});
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.out,
            "ABC: 2 pages, 117 lines, tag \"Quarterly\": complete, unless a page 3 is missing (the "
            "last page reads as a full page too); no empty line on the final page, as the "
            "screen program and --dos write it\n");
}

// Under Linux line rules a lone CR and a Ctrl-Z are characters of a line, and they come back
// as they were, a CR at the end of a line too.
TEST_F(SetModesTest, LoneCrAndCtrlZComeBack) {
  const std::string text = "a\rb\n\x1a\n\rc\r\r\nd\n";
  writeFile(scratch / "IN.TXT", text);
  ASSERT_EQ(run({"-q", "-p", "l", "IN.TXT"}).status, 0);
  const ProgramRun join = run({"--join", "-q", "-p", "l"});
  EXPECT_EQ(join.status, 0) << join.err;
  // "\rc\r\r\n" is the line "\rc\r": the CR before the LF goes with the line end.
  EXPECT_EQ(join.out, "a\rb\n\x1a\n\rc\r\nd\n");
  EXPECT_EQ(run({"--join", "-q", "--crlf", "-p", "l"}).out, "a\rb\r\n\x1a\r\n\rc\r\r\nd\r\n");
}

// The pages of the screen program's rules give back what they hold.
TEST_F(SetModesTest, DosPagesGiveBackWhatTheyHold) {
  writeFile(scratch / "IN.TXT", "a\nb\r\nc\r\n\r\nd\r\n");
  ASSERT_EQ(run({"-q", "--dos", "-p", "d", "IN.TXT"}).status, 0);
  const ProgramRun check = run({"--check", "-p", "d"});
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.out,
            "D: 1 page, 3 lines, tag \"\": complete; no empty line on the final page, as the "
            "screen program and --dos write it\n");
  EXPECT_EQ(run({"--join", "-p", "d"}).out, "a\nb\nc\nd\n");
  EXPECT_EQ(run({"--join", "--crlf", "-p", "d"}).out, "a\nb\r\nc\r\nd\r\n");
}

// Runs the round trip of one text in a folder of its own, which `removal` then takes: the
// program's pages, then --join (--crlf for a CR LF text) gives the text back byte for byte,
// and --check finds the set whole.
void roundTrip(BackgroundRemoval& removal, const std::string& text, bool crlf,
               const std::string& what) {
  ScratchDirectory folder;
  writeFile(folder / "T", text);
  const ProgramRun made = runSplintra(folder.path(), {"-q", "-p", "x", "T"});
  ASSERT_EQ(made.status, 0) << what << ": " << made.err;
  fs::remove(folder / "T");
  std::vector<std::string> arguments = {"--join", "-q", "-p", "x"};
  if (crlf) arguments.push_back("--crlf");
  const ProgramRun join = runSplintra(folder.path(), arguments);
  EXPECT_EQ(join.status, 0) << what << ", crlf " << crlf << ": " << join.err;
  EXPECT_TRUE(join.out == text) << what << ", crlf " << crlf << ": " << join.out.size()
                                << " bytes back of " << text.size();
  const ProgramRun check = runSplintra(folder.path(), {"--check", "-q", "-p", "x"});
  EXPECT_EQ(check.status, 0) << what << ": " << check.err;
  removal.remove(folder.path());
}

// The round trip of generated texts: LF texts through --join, CR LF texts through --join
// --crlf; 0 to 130,000 lines, lines of up to 32,767 bytes of any byte but CR, LF, NUL and 1Ah,
// empty ones anywhere. The two texts of a count go side by side.
TEST_F(SetModesTest, GeneratedTextsRoundTrip) {
  std::mt19937_64 random(2027);
  const auto generated = [&](int count, const char* end) {
    std::string text;
    std::uniform_int_distribution<int> shape(0, 999);
    for (int n = 0; n < count; ++n) {
      const int kind = shape(random);
      // Mostly short lines, a seventh of them empty, now and then a long one.
      const std::size_t length = kind < 140   ? 0
                                 : kind < 995 ? random() % 90
                                 : kind < 999 ? random() % 4000
                                              : 32767 - random() % 3;
      appendRandomBytes(random, length, std::string_view("\r\n\0\x1a", 4), text);
      text += end;
    }
    return text;
  };
  std::vector<int> counts = {0, 1, 2, 58, 117, 130000};
  for (int n = 0; n < 6; ++n) counts.push_back(static_cast<int>(random() % 130001));
  for (const int count : counts) {
    const std::string what = std::to_string(count) + " generated lines";
    const std::string lf = generated(count, "\n");
    const std::string crlf = generated(count, "\r\n");
    runSideBySide({[&] { roundTrip(removal, lf, false, what); },
                   [&] { roundTrip(removal, crlf, true, what); }});
  }
}

// The long texts of the command line: up to a million lines and past 999 pages, empty lines
// at the start, in the middle and at the end, or making up the whole final page. The four
// texts of a count go side by side.
TEST_F(SetModesTest, LongTextsRoundTrip) {
  for (const int count : {0, 1, 59, 60, 119, 4019, 4020, 59939, 59940, 1000000}) {
    const int regular = count / 60;
    const int finalFirst = regular == 0 ? 1 : 60 * regular;
    const Lines full = numbered(count);
    std::vector<std::function<void()>> trips;
    for (const bool emptyFinalPage : {false, true}) {
      for (const bool crlf : {false, true}) {
        trips.emplace_back([&, emptyFinalPage, crlf] {
          Lines lines = full;
          for (int n = 1; n <= count; ++n) {
            const bool empty =
                emptyFinalPage ? n >= finalFirst : n <= 2 || n == count / 2 || n > count - 2;
            if (empty) lines[static_cast<std::size_t>(n - 1)].clear();
          }
          const std::string end = crlf ? "\r\n" : "\n";
          std::size_t size = 0;
          for (const auto& line : lines) size += line.size() + end.size();
          std::string text;
          text.reserve(size);
          for (const auto& line : lines) text.append(line).append(end);
          roundTrip(
              removal, text, crlf,
              std::to_string(count) + " lines" + (emptyFinalPage ? ", empty final page" : ""));
        });
      }
    }
    runSideBySide(trips);
  }
}

// --check and --join take no FILE and none of the options a job writes by.
TEST_F(SetModesTest, UsageErrors) {
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  const Case cases[] = {
      {{"--check", "-p", "a", "-n"}, "option '-n' does not go with '--check'"},
      {{"--join", "-p", "a", "-y"}, "option '-y' does not go with '--join'"},
      {{"--check", "-t", "", "-p", "a"}, "option '-t' does not go with '--check'"},
      {{"--join", "-p", "a", "IN.TXT"}, "'--join' takes no FILE: 'IN.TXT'"},
      {{"--check", "-p", "a", "--dos"}, "option '--dos' does not go with '--check'"},
      {{"--check", "--join", "-p", "a"}, "options '--check' and '--join' do not go together"},
      {{"--check", "--crlf", "-p", "a"}, "option '--crlf' goes with '--join' only"},
      {{"--force", "-p", "a", "IN.TXT"}, "option '--force' goes with '--join' only"},
      {{"--join"}, "missing option -p PREFIX"},
      {{"--check", "-p", "a.b"},
       "prefix 'A.B' holds a character a file name may not hold (/ \\ : * ? . \" < > | + , ; = "
       "[ ])"},
      {{"--c", "-p", "a"}, "option '--c' is ambiguous; possibilities: '--check' '--crlf'"},
  };
  for (const Case& c : cases) {
    const ProgramRun r = run(c.arguments);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_EQ(r.err, "splintra: " + std::string(c.message) +
                         "\nTry 'splintra --help' for more information.\n");
    EXPECT_EQ(r.out, "");
  }
}

// Standard output that fails: a full disk is status 1 with its message; a reader that has
// gone ends the program by SIGPIPE, as cat ends.
TEST_F(SetModesTest, FailingOutput) {
  makeSet(lfText(numbered(4019, 1000)));
  const std::string program = shellQuoted(programPath());
  const std::string folder = shellQuoted(scratch.path());
  const std::string err = scratch / "err";
  EXPECT_EQ(
      shell("cd " + folder + " && " + program + " --join -p abc >/dev/full 2>" + shellQuoted(err)),
      1);
  EXPECT_EQ(readFile(err), "splintra: write error: No space left on device\n");
  fs::remove(err);
  EXPECT_EQ(shell("cd " + folder + " && { " + program + " --join -p abc 2>" + shellQuoted(err) +
                  "; echo $? >" + shellQuoted(scratch / "status") + "; } | head -c 10 >/dev/null"),
            0);
  EXPECT_EQ(readFile(scratch / "status"), "141\n");
  EXPECT_EQ(readFile(err), "");
}

}  // namespace
}  // namespace splintra::cli
