#include "engine/final_page.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

#include "engine/line_passes.h"
#include "engine/output_set.h"
#include "engine/page_writer.h"
#include "files/fatal_error.h"
#include "files/folder_names.h"
#include "testing/engine_fixtures.h"
#include "testing/file_helpers.h"
#include "testing/page_model.h"
#include "testing/program_runs.h"
#include "testing/scratch_directory.h"
#include "testing/syscall_stop.h"

namespace splintra::engine {
namespace {

using reference::pageBytes;
using test::entriesOf;
using test::kUncounted;
using test::numberedLines;
using test::numberedRange;
using test::readFile;
using test::RecordingProgress;
using ScratchDirectory = test::EnteredScratchDirectory;
using test::writeFile;
using Lines = std::vector<std::string>;

std::string headerLine(int page) {
  return reference::headerLine("T", page);
}

// A final page under the tag T.
std::string finalBytes(int page, const Lines& body, const Lines& earlier = {}) {
  return reference::finalPage("T", page, body, earlier);
}

// The whole job as the screens run it: examination, splitting, final page.
RecordingProgress runJob(const SplitJob& job) {
  LineStore store;
  RecordingProgress progress;
  EXPECT_EQ(examineInput(job, store, progress).outcome, ExamineOutcome::Completed);
  const LineNumber lines = splitInput(job, kUncounted, store, progress);
  completeFinalPage(job, store, lines, progress, nullptr);
  return progress;
}

// The whole job as the forms run it: the set listed when the job begins (its listing then
// serves the job), the passes and the final page; plant changes the folder after the listing.
RecordingProgress runListedJob(const SplitJob& job, const std::function<void()>& plant = {}) {
  files::FolderNames names;
  const PageSet set = PageSet::list(job.filePrefix, names);
  if (plant) plant();
  LineStore store;
  RecordingProgress progress;
  Examination examination = examineInput(job, store, progress);
  EXPECT_EQ(examination.outcome, ExamineOutcome::Completed);
  const SplitOutcome split = splitInput(job, std::move(examination), store, progress, &names);
  completeFinalPage(job, store, split.linesRead, progress, &names);
  return progress;
}

Lines sorted(Lines names) {
  std::sort(names.begin(), names.end());
  return names;
}

TEST(CompleteFinalPage, TheWorkedExample) {
  ScratchDirectory dir;
  writeFile("IN.TXT", numberedLines(130));
  const auto progress = runJob(SplitJob{"IN.TXT", "ABC", "Quarterly"});

  const std::string header = std::string(35, ' ') + "Quarterly" + std::string(25, ' ') + "Page ";
  EXPECT_EQ(readFile("ABC001.ASC"), pageBytes(header + "1", numberedRange(1, 59)));
  EXPECT_EQ(readFile("ABC002.ASC"), pageBytes(header + "2", numberedRange(60, 119)));
  Lines body{"", ""};
  for (const auto& line : numberedRange(120, 130)) body.push_back(line);
  EXPECT_EQ(readFile("ABC003.ASC"), pageBytes(header + "3", body));
  EXPECT_EQ(sorted(entriesOf(".")), (Lines{"ABC001.ASC", "ABC002.ASC", "ABC003.ASC", "IN.TXT"}));

  const Lines tail(progress.events.end() - 3, progress.events.end());
  EXPECT_EQ(tail, (Lines{"lineRead 129", "lineRead 130", "pageFileStarted ABC003.ASC"}));
}

// A blank inside the prefix stays in the regular pages' names and is squeezed out of the
// final page's; the regular pages and the temporary file are counted all the same, and the
// next job's deletion of the set finds them.
// Every page name loses the blanks of its prefix (both forms refuse such a prefix: the
// set's pattern keeps the blank, so it would not hold the job's own pages).
TEST(CompleteFinalPage, APrefixWithABlankLosesItInEveryPageName) {
  ScratchDirectory dir;
  writeFile("IN.TXT", numberedLines(130));
  runJob(SplitJob{"IN.TXT", "A B", "T"});
  EXPECT_EQ(sorted(entriesOf(".")), (Lines{"AB001.ASC", "AB002.ASC", "AB003.ASC", "IN.TXT"}));
  EXPECT_EQ(readFile("AB003.ASC"), finalBytes(3, numberedRange(120, 130)));
}

TEST(CompleteFinalPage, PagesOfLongLinesHaveTheSameLayout) {
  // Lines long enough to be written without being copied, among short and empty ones, on
  // the regular pages and on the final page.
  ScratchDirectory dir;
  Lines lines;
  std::string input;
  for (int n = 1; n <= 130; ++n) {
    std::string line = n % 7 == 0 ? "" : "line " + std::to_string(n);
    if (n % 3 == 0) line.append(n % 2 == 0 ? 32000 : 5000, static_cast<char>('a' + n % 26));
    input += line + "\r\n";
    lines.push_back(std::move(line));
  }
  writeFile("IN.TXT", input);
  runJob(SplitJob{"IN.TXT", "ABC", "T"});

  EXPECT_EQ(readFile("ABC001.ASC"), pageBytes(headerLine(1), Lines(&lines[0], &lines[59])));
  EXPECT_EQ(readFile("ABC002.ASC"), pageBytes(headerLine(2), Lines(&lines[59], &lines[119])));
  Lines body;
  for (std::size_t i = 119; i < lines.size(); ++i) {
    if (!lines[i].empty()) body.push_back(lines[i]);
  }
  EXPECT_EQ(readFile("ABC003.ASC"), finalBytes(3, body));
}

TEST(CompleteFinalPage, NumbersTheFinalPageAfterTheRegularOnes) {
  for (int total : {0, 59, 60, 119, 120, 4019}) {
    SCOPED_TRACE("lines " + std::to_string(total));
    ScratchDirectory dir;
    writeFile("IN.TXT", numberedLines(total));
    runJob(SplitJob{"IN.TXT", "ABC", "T"});
    const int regular = total / 60;
    const int first = regular == 0 ? 1 : 60 * regular;
    EXPECT_EQ(readFile(pageName("ABC", regular + 1)),
              finalBytes(regular + 1, numberedRange(first, total)));
    EXPECT_EQ(entriesOf(".").size(), static_cast<std::size_t>(regular + 2));
    EXPECT_FALSE(std::filesystem::exists("ABC068.ASC"));
  }
}

TEST(CompleteFinalPage, DropsTheEmptyLinesOfTheRemainder) {
  struct Case {
    Lines remainder;  // lines 60, 61, ...
    Lines body;
  };
  const Case cases[] = {
      {{"A", "", "B"}, {"A", "B"}},
      {{"", "", ""}, {}},
      {{"", "x\ny", ""}, {"x\ny"}},  // a line holding an LF is not empty
  };
  for (const auto& c : cases) {
    ScratchDirectory dir;
    std::string text = numberedLines(59);
    for (const auto& line : c.remainder) text += line + "\r\n";
    writeFile("IN.TXT", text);
    runJob(SplitJob{"IN.TXT", "ABC", "T"});
    EXPECT_EQ(readFile("ABC002.ASC"), finalBytes(2, c.body));
  }
}

TEST(CompleteFinalPage, OtherFilesOfTheSetTakePartInTheCount) {
  ScratchDirectory dir;
  writeFile("ABOUT.ASC", "about\r\n");
  writeFile("IN.TXT", numberedLines(70));
  runJob(SplitJob{"IN.TXT", "AB", "T"});
  EXPECT_EQ(readFile("AB001.ASC"), pageBytes(headerLine(1), numberedRange(1, 59)));
  EXPECT_EQ(readFile("AB003.ASC"), finalBytes(3, numberedRange(60, 70)));
  EXPECT_FALSE(std::filesystem::exists("AB002.ASC"));
  EXPECT_EQ(readFile("ABOUT.ASC"), "about\r\n");
}

TEST(CompleteFinalPage, ALeftoverTemporaryFileIsAppendedTo) {
  ScratchDirectory dir;
  writeFile("ABC068.ASC", "OLD1\r\nOLD2\r\n");
  writeFile("IN.TXT", numberedLines(10));
  runJob(SplitJob{"IN.TXT", "ABC", "T"});
  EXPECT_EQ(readFile("ABC001.ASC"), finalBytes(1, numberedRange(1, 10), {"OLD1", "OLD2"}));
  EXPECT_EQ(sorted(entriesOf(".")), (Lines{"ABC001.ASC", "IN.TXT"}));
}

// When the counted number's name belongs to a file that is not a page of this job, the final
// page takes the next free number and never touches that file.
TEST(CompleteFinalPage, ATakenNumberIsPassedOverAndTheOtherFileKept) {
  struct Case {
    Lines strays;
    std::string finalName;
    int page;
  };
  const Case cases[] = {
      {{"ABC003.ASC"}, "ABC004.ASC", 4},                // counted 3, and 3 is taken
      {{"ABC004.ASC", "ABC005.ASC"}, "ABC006.ASC", 6},  // counted 4; 4 and 5 are taken
  };
  for (const auto& c : cases) {
    ScratchDirectory dir;
    for (const auto& name : c.strays) writeFile(name, "stray " + name + "\r\n");
    writeFile("IN.TXT", numberedLines(70));
    const auto progress = runJob(SplitJob{"IN.TXT", "ABC", "T"});

    EXPECT_EQ(readFile("ABC001.ASC"), pageBytes(headerLine(1), numberedRange(1, 59)));
    EXPECT_EQ(readFile(c.finalName), finalBytes(c.page, numberedRange(60, 70)));
    for (const auto& name : c.strays) EXPECT_EQ(readFile(name), "stray " + name + "\r\n");
    EXPECT_FALSE(std::filesystem::exists("ABC068.ASC"));
    EXPECT_EQ(progress.events.back(), "pageFileStarted " + c.finalName);
  }
}

// Written straight under its name from the job's listing, the final page still lands on no
// name the folder holds in any form, and a file left with the temporary name still leads it.
TEST(CompleteFinalPage, AListedJobsFinalPageKeepsClearOfEveryNameHeld) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    std::function<void()> before;  // the folder when the job lists it
    std::function<void()> after;   // made behind the listing's back
    std::string finalName;
    int page;
    Lines earlier;
  };
  const Case cases[] = {
      // 70 lines: page 1, then 2 counted with the temporary file.
      {"nothing else", [] {}, {}, "AB002.ASC", 2, {}},
      {"a counted stray on the count's name in another case",
       [] { writeFile("ab003.asc", "x"); },
       {},
       "AB004.ASC",
       4,
       {}},
      {"a folder on the count's name",
       [] { fs::create_directory("AB002.ASC"); },
       {},
       "AB003.ASC",
       3,
       {}},
      {"a dangling link on the count's name",
       [] { fs::create_symlink("nowhere", "ab002.ASC"); },
       {},
       "AB003.ASC",
       3,
       {}},
      {"a name made after the listing",
       [] {},
       [] { writeFile("AB002.ASC", "x"); },
       "AB003.ASC",
       3,
       {}},
      {"a leftover temporary file in another case",
       [] { writeFile("ab068.asc", "OLD\r\n"); },
       {},
       "AB002.ASC",
       2,
       {"OLD"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory dir;
    c.before();
    const Lines strays = sorted(entriesOf("."));
    writeFile("IN.TXT", numberedLines(70));
    const auto progress = runListedJob(SplitJob{"IN.TXT", "AB", "T"}, c.after);
    EXPECT_EQ(readFile("AB001.ASC"), pageBytes(headerLine(1), numberedRange(1, 59)));
    EXPECT_EQ(readFile(c.finalName), finalBytes(c.page, numberedRange(60, 70), c.earlier));
    EXPECT_EQ(progress.events.back(), "pageFileStarted " + c.finalName);
    Lines expected{"AB001.ASC", c.finalName, "IN.TXT"};
    for (const std::string& stray : strays) {
      if (stray != "ab068.asc") expected.push_back(stray);
    }
    if (c.after) expected.push_back("AB002.ASC");
    EXPECT_EQ(sorted(entriesOf(".")), sorted(expected));
  }
}

// A final page that cannot be written whole leaves nothing of itself behind: the job then
// ends as the way through the temporary file ends it, naming the file that did not fit.
TEST(CompleteFinalPage, AFinalPageThatDoesNotFitEndsAsThroughTheTemporaryFile) {
  const std::string remainder = "\r\n\r\n" + numberedLines(50) + "\r\n\r\n\r\n";
  struct Case {
    rlim_t limit;  // bytes any file may take
    std::string failed;
    Lines left;
  };
  const Case cases[] = {
      {remainder.size() - 10, "ABC068.ASC", {"ABC068.ASC", "IN.TXT"}},  // not the remainder
      {remainder.size() + 10, "ABC001.ASC", {"ABC001.ASC", "IN.TXT"}},  // not with its header
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failed);
    ScratchDirectory dir;
    writeFile("IN.TXT", numberedLines(50));
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit limited = before;
    limited.rlim_cur = c.limit;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    std::optional<files::FatalError> failure;
    try {
      runListedJob(SplitJob{"IN.TXT", "ABC", "T"});
    } catch (const files::FatalError& e) {
      failure = e;
    }
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, handler);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->failure(), process::Failure::DiskFull);
    EXPECT_EQ(failure->fileName(), c.failed);
    EXPECT_EQ(sorted(entriesOf(".")), c.left);
    const std::string whole =
        c.failed == "ABC068.ASC" ? remainder : finalBytes(1, numberedRange(1, 50));
    EXPECT_EQ(readFile(c.failed), whole.substr(0, static_cast<std::size_t>(c.limit)));
  }
}

// The final page is laid out from the lines themselves, not from what the line rules make of
// them when the page is read back: a line ending in an ordinary LF, or one that would run
// into the empty lines after it beyond the longest line, keeps the layout. Only the content
// of a file that already had the temporary name is read back by the line rules, on its own.
TEST(CompleteFinalPage, KeepsTheLayoutWhateverTheLinesHold) {
  const std::string longLine = std::string(32765, 'x') + "\n";
  struct Case {
    const char* what;
    std::string input;
    std::optional<std::string> leftover;  // ABC068.ASC before the job
    Lines earlier;
    Lines body;
  };
  const Case cases[] = {
      {"last line ends in an ordinary LF", "line1\r\nabc\n", {}, {}, {"line1", "abc\n"}},
      {"a line of 32,766 characters ending in LF", "a\r\n" + longLine, {}, {}, {"a", longLine}},
      {"a remainder line beginning with LF", "a\r\n\nb\r\n", {}, {}, {"a", "\nb"}},
      {"leftover without a last line end", "L1\r\n", "OLD1\r\nOLD2", {"OLD1", "OLD2"}, {"L1"}},
      {"leftover ending in an ordinary LF", "L1\r\n", "OLD\n", {"OLD\n"}, {"L1"}},
      {"leftover holding a Ctrl-Z", "L1\r\n", "OLD\r\n\x1a rest", {"OLD"}, {"L1"}},
      {"empty leftover", "L1\r\n", "", {}, {"L1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory dir;
    if (c.leftover) writeFile("ABC068.ASC", *c.leftover);
    writeFile("IN.TXT", c.input);
    runJob(SplitJob{"IN.TXT", "ABC", "T"});
    EXPECT_EQ(readFile("ABC001.ASC"), finalBytes(1, c.body, c.earlier));
    EXPECT_EQ(sorted(entriesOf(".")), (Lines{"ABC001.ASC", "IN.TXT"}));
  }
}

// A leftover temporary file that cannot be read back as text does not cost the new
// remainder: it is on disk in the temporary file when the job ends with the failure.
TEST(CompleteFinalPage, ALeftoverThatCannotBeReadBackKeepsTheRemainder) {
  ScratchDirectory dir;
  const std::string leftover = std::string(40000, 'o') + "\r\n";
  writeFile("ABC068.ASC", leftover);
  writeFile("IN.TXT", numberedLines(3));
  try {
    runJob(SplitJob{"IN.TXT", "ABC", "T"});
    FAIL() << "a final page was written";
  } catch (const files::FatalError& e) {
    EXPECT_EQ(e.failure(), process::Failure::LineTooLong);
  }
  EXPECT_EQ(readFile("ABC068.ASC"), leftover + "\r\n\r\n" + numberedLines(3) + "\r\n\r\n\r\n");
  EXPECT_EQ(sorted(entriesOf(".")), (Lines{"ABC068.ASC", "IN.TXT"}));
}

// With a five-character prefix a final page numbered 100 or more still belongs to the set,
// so a later deletion of the set takes it too.
TEST(CompleteFinalPage, AFinalPageFrom100UpBelongsToItsSet) {
  ScratchDirectory dir;
  for (int page = 100; page <= 199; ++page) writeFile(pageName("ABCDE", page), "other\r\n");
  writeFile("IN.TXT", numberedLines(130));
  const auto progress = runJob(SplitJob{"IN.TXT", "ABCDE", "T"});

  // 103 files counted; 103 to 199 are taken.
  EXPECT_EQ(progress.events.back(), "pageFileStarted ABCDE200.ASC");
  EXPECT_EQ(readFile("ABCDE200.ASC"), finalBytes(200, numberedRange(120, 130)));
  EXPECT_EQ(readFile("ABCDE150.ASC"), "other\r\n");

  RecordingProgress deletions;
  files::FolderNames names;
  deleteOutputSet(PageSet::list("ABCDE", names), deletions, names);
  EXPECT_EQ(deletions.events.size(), 103u);
  EXPECT_EQ(entriesOf("."), (Lines{"IN.TXT"}));
}

TEST(CompleteFinalPage, TheSearchForAFreeNumberEndsForAFiveCharacterPrefix) {
  ScratchDirectory dir;
  for (int page = 1; page <= 999; ++page) {
    if (page != 68) writeFile(pageName("ABCDE", page), "other\r\n");
  }
  writeFile("IN.TXT", numberedLines(5));
  EXPECT_THROW(runJob(SplitJob{"IN.TXT", "ABCDE", "T"}), files::FatalError);
  EXPECT_EQ(readFile("ABCDE068.ASC"), "\r\n\r\n" + numberedLines(5) + "\r\n\r\n\r\n");
  EXPECT_EQ(readFile("ABCDE999.ASC"), "other\r\n");
}

TEST(CompleteFinalPage, ACountOfZeroIsTakenAsOne) {
  ScratchDirectory dir;
  // With a dot in the prefix the temporary name is no DOS name, so the scan counts nothing.
  writeFile("IN.TXT", numberedLines(3));
  runJob(SplitJob{"IN.TXT", "A.B", "T"});
  EXPECT_EQ(readFile("A.B001.ASC"), finalBytes(1, numberedRange(1, 3)));
  EXPECT_FALSE(std::filesystem::exists("A.B068.ASC"));
}

TEST(CompleteFinalPage, WithNoFreeNumberUpTo999TheTemporaryFileStays) {
  ScratchDirectory dir;
  // 998 files besides the temporary one: the count is 999 and its name is taken too.
  for (int page = 1; page <= 999; ++page) {
    if (page != 68) writeFile(pageName("ABC", page), "other\r\n");
  }
  const std::size_t filesBefore = entriesOf(".").size();
  writeFile("IN.TXT", numberedLines(5));
  LineStore store;
  RecordingProgress progress;
  ASSERT_EQ(examineInput(SplitJob{"IN.TXT", "ABC", "T"}, store, progress).outcome,
            ExamineOutcome::Completed);
  const LineNumber lines = splitInput(SplitJob{"IN.TXT", "ABC", "T"}, kUncounted, store, progress);
  try {
    completeFinalPage(SplitJob{"IN.TXT", "ABC", "T"}, store, lines, progress, nullptr);
    FAIL() << "a final page was written";
  } catch (const files::FatalError& e) {
    EXPECT_EQ(e.failure(), process::Failure::PermissionDenied);
    EXPECT_EQ(e.fileName(), "ABC068.ASC");
  }
  EXPECT_EQ(readFile("ABC068.ASC"), "\r\n\r\n" + numberedLines(5) + "\r\n\r\n\r\n");
  EXPECT_EQ(readFile("ABC001.ASC"), "other\r\n");
  EXPECT_EQ(readFile("ABC0999.ASC"), "other\r\n");
  EXPECT_EQ(entriesOf(".").size(), filesBefore + 2);
}

// A rename that fails for a reason other than the name being taken ends the job with that
// reason at once: no further number is tried, and the temporary page stays (a temporary page
// left by an earlier job makes the final page go through the rename). The rename is
// made to fail by strace's fault injection, so the job runs in a child process: this test
// program again, told by SPLINTRA_RENAME_CHILD to run the job in the folder it names.
TEST(CompleteFinalPage, ARenameThatFailsEndsTheJobWithItsReason) {
  if (const char* folder = std::getenv("SPLINTRA_RENAME_CHILD")) {
    std::filesystem::current_path(folder);
    try {
      (void)runJob(SplitJob{"IN.TXT", "ABC", "T"});
      std::printf("ended: done\n");
    } catch (const files::FatalError& e) {
      std::printf("ended: %s\n", e.what());
    }
    return;
  }
  test::ScratchDirectory dir;
  writeFile(dir / "IN.TXT", numberedLines(130));
  writeFile(dir / "ABC068.ASC", "earlier\r\n");
  test::ProgramLaunch launch;
  launch.program = "/proc/self/exe";
  launch.arguments = {"--gtest_filter=CompleteFinalPage.ARenameThatFailsEndsTheJobWithItsReason"};
  launch.wrapper = test::underStrace(
      {"-f", "-qq", "-o", "/dev/null", "-E", "SPLINTRA_RENAME_CHILD=" + dir.path(), "-e",
       "trace=renameat2,rename,link", "-e", "inject=renameat2,rename,link:error=EIO"});
  launch.wrapper.push_back(std::filesystem::read_symlink("/proc/self/exe").string());
  launch.program = launch.wrapper.back();
  launch.wrapper.pop_back();
  const test::ProgramRun run = test::runProgram(launch);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("ended: Device I/O error: ABC068.ASC\n"), std::string::npos) << run.out;
  EXPECT_TRUE(readFile(dir / "ABC068.ASC").starts_with("earlier\r\n"));  // it stays
  EXPECT_TRUE(std::filesystem::exists(dir / "ABC002.ASC"));
  EXPECT_FALSE(std::filesystem::exists(dir / "ABC003.ASC"));
}

}  // namespace
}  // namespace splintra::engine
