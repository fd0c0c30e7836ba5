// The built program under faults, in a real terminal (tmux at 80 x 25): signals from outside
// at every kind of moment, a full file system, an input that vanishes, lines too long, a
// window too small, no terminal, links planted under page names, and a stop from outside.
// After each: the exit status, the terminal as it was (settings, primary screen, cursor
// shown) and the files on disk (every page complete before the fault intact, nothing
// outside the job's directory touched).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "files/unique_fd.h"
#include "testing/commands.h"
#include "testing/creation_watch.h"
#include "testing/file_helpers.h"
#include "testing/page_model.h"
#include "testing/scratch_directory.h"
#include "testing/screen_fixtures.h"
#include "testing/shared_processor.h"
#include "testing/tmux_session.h"

namespace splintra::ui {
namespace {

using namespace test;

constexpr const char* kTag = "Report";  // six characters: it starts in column 37

using LineText = std::function<std::string(int)>;

// Page k of a job over `total` lines, complete.
std::string completePage(const LineText& line, int total, int page) {
  return engine::reference::jobPage(kTag, total, page, line);
}

std::string pageName(int page) {
  return engine::reference::regularPageName("ABC", page);
}

// Line n of the large input: 32,000 characters that tell it apart from every other line.
std::string largeLine(int n) {
  char number[32];
  std::snprintf(number, sizeof number, "%05d ", n % 100000);
  std::string text(32000, static_cast<char>('a' + n % 26));
  text.replace(0, 6, number);
  return text;
}

std::string smallLine(int n) {
  return "Line " + std::to_string(n) + " of the input";
}

constexpr int kLargeLines = 4019;  // pages 1 to 66 and the final page 67: about 128 MB

void writeLines(const std::string& path, int count, const LineText& line) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string lines;
  for (int n = 1; n <= count; ++n) {
    lines += line(n);
    lines += "\r\n";
    if (lines.size() >= (1u << 20) || n == count) {
      out.write(lines.data(), static_cast<std::streamsize>(lines.size()));
      lines.clear();
    }
  }
}

class FaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(commandAvailable("tmux")) << "tmux is not installed";
    program_ = programPath();
    ASSERT_FALSE(program_.empty()) << "build/splintra not found (SPLINTRA_BUILD_DIR)";
    std::filesystem::create_directory(job_);
    writeFile(outside_, "a file beside the job's directory\n");
  }

  // The program in a pane whose directory is the job's; the pane's shell keeps the terminal
  // settings before and after, the program's pid, its standard error and its status in the
  // scratch directory above, so that the job's directory holds only the job's files.
  // `redirections` go to the program (after its own 2> ../err.txt). The pane's shell stays
  // (asleep) after the program, so the pane's modes can still be read.
  // `prelude` runs in the pane's shell just before the program (limits set there hold for it).
  std::unique_ptr<TmuxSession> start(const std::string& redirections = "",
                                     const std::string& prelude = "") {
    const std::string command =
        "stty -g > ../before.txt; " + prelude + " sh -c 'echo $$ > ../pid.txt; exec \"$0\"' " +
        shellQuoted(program_) + " 2> ../err.txt " + redirections +
        "; s=$?; stty -g > ../after.txt; echo \"status=$s\" > ../status.txt; exec sleep 600";
    auto tmux = std::make_unique<TmuxSession>(job_, command, TmuxOptions{.socketTag = "flt"});
    EXPECT_TRUE(tmux->started());
    return tmux;
  }
  pid_t pid() {
    waitUntil([&] {
      return readFileIfPresent(scratch / "pid.txt").value_or("").find('\n') != std::string::npos;
    });
    return static_cast<pid_t>(std::atoi(readFile(scratch / "pid.txt").c_str()));
  }
  std::string status() {
    waitUntil(
        [&] {
          return readFileIfPresent(scratch / "status.txt").value_or("").find('\n') !=
                 std::string::npos;
        },
        30s);
    return readFile(scratch / "status.txt");
  }
  std::string err() const { return readFile(scratch / "err.txt"); }

  // Settings as before the program, the primary screen back (the program's screen gone),
  // the cursor shown.
  void expectTerminalRestored(TmuxSession& tmux) {
    EXPECT_FALSE(readFile(scratch / "before.txt").empty());
    EXPECT_EQ(readFile(scratch / "after.txt"), readFile(scratch / "before.txt"));
    EXPECT_EQ(tmux.format("#{alternate_on}"), "0");
    EXPECT_EQ(tmux.format("#{cursor_flag}"), "1");
    EXPECT_FALSE(tmux.shows("Corvanta"));
  }

  std::set<std::string> jobEntries() const {
    const auto names = test::entriesOf(job_);
    return {names.begin(), names.end()};
  }
  std::set<std::string> pageFiles() const {
    std::set<std::string> pages;
    for (const auto& name : jobEntries()) {
      if (name.rfind("ABC", 0) == 0 && name.size() > 4 &&
          name.compare(name.size() - 4, 4, ".ASC") == 0)
        pages.insert(name);
    }
    return pages;
  }
  std::string jobFile(const std::string& name) const { return readFile(job_ + "/" + name); }

  // The page files are pages 1 to m of the job, each complete; gives m.
  int expectCompletePages(const LineText& line, int total) {
    const std::set<std::string> pages = pageFiles();
    int page = 0;
    while (pages.count(pageName(page + 1))) {
      ++page;
      EXPECT_TRUE(jobFile(pageName(page)) == completePage(line, total, page))
          << pageName(page) << " is not complete (" << jobFile(pageName(page)).size() << " bytes)";
    }
    EXPECT_EQ(pages.size(), static_cast<std::size_t>(page)) << "page files beyond a gap";
    return page;
  }
  void expectOutsideUntouched() const {
    EXPECT_TRUE(test::isRegularFile(outside_));
    EXPECT_EQ(readFile(outside_), "a file beside the job's directory\n");
  }

  // Path, prefix and tag typed; waits for each field to take its text first.
  void enterPathAndPrefix(TmuxSession& tmux, const std::string& path) {
    ASSERT_TRUE(tmux.waitFor("Path Name to process"));
    tmux.type(path);
    tmux.keys("Enter");
    tmux.type("abc");
    tmux.keys("Enter");
  }
  bool waitForTagField(TmuxSession& tmux) {
    return waitUntil([&] { return tmux.cursorAt(12, 33); });
  }

  ScratchDirectory scratch;
  std::string job_ = scratch / "job";
  std::string outside_ = scratch / "outside.txt";
  std::string program_;
};

// ------------------------------------------------------------------ terminating signals

enum class Moment { Field, Box, PagePass, FinalPage };

struct SignalCase {
  int signal;
  Moment moment;
};

const char* signalName(int signal) {
  struct Named {
    int signal;
    const char* name;
  };
  static constexpr Named kNames[] = {
      {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"},       {SIGINT, "SIGINT"},
      {SIGUSR1, "SIGUSR1"}, {SIGUSR2, "SIGUSR2"},     {SIGALRM, "SIGALRM"},
      {SIGPROF, "SIGPROF"}, {SIGVTALRM, "SIGVTALRM"}, {SIGXCPU, "SIGXCPU"},
  };
  for (const Named& n : kNames) {
    if (n.signal == signal) return n.name;
  }
  return "SIGNAL";
}

std::string describe(const SignalCase& c) {
  const char* signal = signalName(c.signal);
  const char* moment = c.moment == Moment::Field      ? "WhileAFieldIsEdited"
                       : c.moment == Moment::Box      ? "WhileABoxIsShown"
                       : c.moment == Moment::PagePass ? "WhileAPageIsWritten"
                                                      : "WhileTheFinalPageIsMade";
  return std::string(signal) + moment;
}

void PrintTo(const SignalCase& c, std::ostream* out) {
  *out << describe(c);
}

std::string caseName(const ::testing::TestParamInfo<SignalCase>& info) {
  return describe(info.param);
}

class SignalTest : public FaultTest, public ::testing::WithParamInterface<SignalCase> {};

// The program ends with 128 + the signal and the terminal restored, and every page file on
// disk is complete: a signal that comes while a page file is open is acted on only once it
// is closed (for the final page, once the text held only in memory is back on disk).
TEST_P(SignalTest, EndsWithStatus128PlusTheSignalAndEveryPageComplete) {
  const SignalCase c = GetParam();
  const bool large = c.moment == Moment::PagePass || c.moment == Moment::FinalPage;
  const LineText line = large ? LineText(largeLine) : LineText(smallLine);
  const int total = large ? kLargeLines : 130;
  writeLines(job_ + "/INPUT.TXT", total, line);
  if (c.moment == Moment::Box) writeFile(job_ + "/ABC001.ASC", "an earlier page\r\n");
  CreationWatch watch(job_);
  ASSERT_TRUE(watch.ok());

  auto tmux = start();
  enterPathAndPrefix(*tmux, "input.txt");
  switch (c.moment) {
    case Moment::Field:
      ASSERT_TRUE(waitForTagField(*tmux));
      tmux->type("Rep");
      ASSERT_TRUE(waitUntil([&] { return tmux->cursorAt(12, 36); }));
      break;
    case Moment::Box:
      ASSERT_TRUE(tmux->waitFor("Overwrite? (y/n)"));
      break;
    case Moment::PagePass:
    case Moment::FinalPage:
      ASSERT_TRUE(waitForTagField(*tmux));
      tmux->type(kTag);
      tmux->keys("Enter");
      // The signal goes as soon as the file exists: the program is then in the middle of it
      // (the final page, with no temporary page before it, is written under its name).
      ASSERT_TRUE(watch.waitFor(c.moment == Moment::PagePass ? "ABC010.ASC" : "ABC067.ASC"));
      break;
  }
  ::kill(pid(), c.signal);

  EXPECT_EQ(status(), "status=" + std::to_string(128 + c.signal) + "\n");
  expectTerminalRestored(*tmux);
  EXPECT_EQ(err(), "");
  switch (c.moment) {
    case Moment::Field:
      EXPECT_EQ(jobEntries(), (std::set<std::string>{"INPUT.TXT"}));
      break;
    case Moment::Box:
      EXPECT_EQ(jobEntries(), (std::set<std::string>{"INPUT.TXT", "ABC001.ASC"}));
      EXPECT_EQ(jobFile("ABC001.ASC"), "an earlier page\r\n");
      break;
    case Moment::PagePass:
      EXPECT_GE(expectCompletePages(line, total), 10);
      break;
    case Moment::FinalPage:
      EXPECT_EQ(expectCompletePages(line, total), 67);
      break;
  }
  EXPECT_FALSE(std::filesystem::exists(job_ + "/ABC068.ASC"));
  expectOutsideUntouched();
}

std::vector<SignalCase> signalCases() {
  std::vector<SignalCase> cases;
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    for (Moment moment : {Moment::Field, Moment::Box, Moment::PagePass, Moment::FinalPage}) {
      cases.push_back({signal, moment});
    }
  }
  // Signals nobody sends on purpose end the program the same way.
  for (int signal : {SIGUSR1, SIGUSR2, SIGALRM, SIGPROF, SIGVTALRM, SIGXCPU}) {
    cases.push_back({signal, Moment::Field});
  }
  cases.push_back({SIGUSR1, Moment::PagePass});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Faults, SignalTest, ::testing::ValuesIn(signalCases()), caseName);

// ---------------------------------------------------------------------- SIGTSTP, SIGCONT

// A stop from outside while a field is edited: the shell gets its terminal back as it was
// (settings, primary screen, cursor) while the program is stopped; once continued the
// program is in raw mode on its own screen again, repainted, and the job goes on. The pane
// runs a job-control shell, as a user's would: a stop sent to a process group without one
// is discarded by the kernel.
TEST_F(FaultTest, StopFromOutsideGivesTheTerminalBackAndContinueResumes) {
  writeLines(job_ + "/INPUT.TXT", 130, smallLine);
  const std::string command =
      "bash -c " +
      shellQuoted("set -m; stty -g > ../before.txt; sh -c 'echo $$ > ../pid.txt; exec \"$0\"' " +
                  shellQuoted(program_) +
                  " 2> ../err.txt; s=$?; if [ $s -eq 148 ]; then touch ../stopped; "
                  "while [ ! -e ../go ]; do sleep 0.02; done; fg >/dev/null; s=$?; fi; "
                  "stty -g > ../after.txt; echo \"status=$s\" > ../status.txt; exec sleep 600");
  TmuxSession tmux(job_, command, {.socketTag = "flt"});
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.waitFor("Path Name to process"));
  tmux.type("INPUT");
  ASSERT_TRUE(waitUntil([&] { return tmux.cursorAt(10, 11); }));
  const std::string before = tmux.look();

  ::kill(pid(), SIGTSTP);
  ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(scratch / "stopped"); }))
      << "the program did not stop";
  const std::string tty = tmux.format("#{pane_tty}");
  const auto settings = [&] {
    const std::string file = scratch / "settings.txt";
    shell("stty -F " + shellQuoted(tty) + " -g > " + shellQuoted(file) + " 2>/dev/null");
    return readFile(file);
  };
  EXPECT_EQ(settings(), readFile(scratch / "before.txt"));
  EXPECT_EQ(tmux.format("#{alternate_on}"), "0");
  EXPECT_EQ(tmux.format("#{cursor_flag}"), "1");
  EXPECT_FALSE(tmux.shows("Corvanta"));

  writeFile(scratch / "go", "");  // the shell continues the job in the foreground
  ASSERT_TRUE(tmux.waitFor("Corvanta"));
  EXPECT_TRUE(waitUntil([&] { return tmux.look() == before; })) << tmux.look();
  EXPECT_EQ(tmux.format("#{alternate_on}"), "1");
  const std::string raw = [&] {
    const std::string file = scratch / "raw.txt";
    shell("stty -F " + shellQuoted(tty) + " -a > " + shellQuoted(file) + " 2>/dev/null");
    return readFile(file);
  }();
  EXPECT_NE(raw.find("-icanon"), std::string::npos) << raw;
  EXPECT_NE(raw.find("-echo "), std::string::npos) << raw;

  tmux.type(".txt");
  tmux.keys("Enter");
  tmux.type("abc");
  tmux.keys("Enter");
  tmux.type(kTag);
  tmux.keys("Enter");
  ASSERT_TRUE(tmux.waitFor("Process another file?"));
  tmux.type("n");
  EXPECT_EQ(status(), "status=0\n");
  expectTerminalRestored(tmux);
  EXPECT_EQ(expectCompletePages(smallLine, 130), 3);
}

// ------------------------------------------------------------------------- file faults

// The job's directory on a small file system of its own, filled in the middle of the job.
TEST_F(FaultTest, FullFileSystemEndsWithDiskFullNamingThePage) {
  if (::mount("tmpfs", job_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k") != 0) {
    GTEST_SKIP() << "cannot mount a small file system here (" << std::strerror(errno) << ")";
  }
  struct Unmount {
    std::string path;
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{job_};
  // 2,000 lines of 80 characters: 164 KB of input leave room for about a dozen pages.
  const LineText line = [](int n) {
    std::string text = smallLine(n);
    text.resize(80, '.');
    return text;
  };
  writeLines(job_ + "/INPUT.TXT", 2000, line);

  auto tmux = start();
  enterPathAndPrefix(*tmux, "input.txt");
  ASSERT_TRUE(waitForTagField(*tmux));
  tmux->type(kTag);
  tmux->keys("Enter");

  EXPECT_EQ(status(), "status=1\n");
  expectTerminalRestored(*tmux);
  const std::string message = err();
  const std::string lead = "splintra: Disk full: ";
  ASSERT_EQ(message.rfind(lead, 0), 0u) << message;
  const std::string failed = message.substr(lead.size(), message.size() - lead.size() - 1);
  EXPECT_EQ(message.back(), '\n');
  // The pages before the one that did not fit are complete; that one keeps what reached
  // the disk.
  const int failedPage = std::atoi(failed.substr(3, 3).c_str());
  ASSERT_EQ(failed, pageName(failedPage)) << message;
  ASSERT_GT(failedPage, 1);
  for (int page = 1; page < failedPage; ++page) {
    EXPECT_TRUE(jobFile(pageName(page)) == completePage(line, 2000, page)) << pageName(page);
  }
  const std::string partial = jobFile(failed);
  EXPECT_EQ(completePage(line, 2000, failedPage).compare(0, partial.size(), partial), 0);
  std::set<std::string> expected{"INPUT.TXT"};
  for (int page = 1; page <= failedPage; ++page) expected.insert(pageName(page));
  EXPECT_EQ(jobEntries(), expected);
  expectOutsideUntouched();
}

TEST_F(FaultTest, InputRemovedAfterTheFormTookItEndsWithFileNotFound) {
  writeLines(job_ + "/INPUT.TXT", 130, smallLine);
  auto tmux = start();
  enterPathAndPrefix(*tmux, "input.txt");
  ASSERT_TRUE(waitForTagField(*tmux));
  std::filesystem::remove(job_ + "/INPUT.TXT");
  tmux->type(kTag);
  tmux->keys("Enter");

  EXPECT_EQ(status(), "status=1\n");
  expectTerminalRestored(*tmux);
  EXPECT_EQ(err(), "splintra: File not found: INPUT.TXT\n");
  EXPECT_EQ(jobEntries(), std::set<std::string>{});
}

// The input written over while it is split (here through write, the whole text in place,
// once the second page is there) ends the program as a fatal error naming the input; every
// page written is complete and holds the text that was counted.
TEST_F(FaultTest, InputWrittenOverWhileItIsSplitEndsWithInputChanged) {
  const LineText line = [](int n) {
    std::string text = smallLine(n);
    text.resize(8000, '.');
    return text;
  };
  writeLines(job_ + "/INPUT.TXT", kLargeLines, line);
  // Held open for writing here, the input gets no lease, which would hold the change for as
  // long as the program is stopped: this is the check of the text as read.
  const files::UniqueFd writer(::open((job_ + "/INPUT.TXT").c_str(), O_WRONLY | O_CLOEXEC));
  CreationWatch watch(job_);
  ASSERT_TRUE(watch.ok());
  // At the lowest priority on the test's own processor, the job cannot run far ahead of the
  // test while it is held.
  const SharedProcessor processor;
  auto tmux = start("", processor.lowPriorityPrefix());
  const pid_t program = pid();
  enterPathAndPrefix(*tmux, "input.txt");
  ASSERT_TRUE(waitForTagField(*tmux));
  tmux->type(kTag);
  tmux->keys("Enter");
  const bool seen = watch.waitFor("ABC002.ASC");
  ::kill(program, SIGSTOP);
  if (!seen || std::filesystem::exists(job_ + "/ABC066.ASC")) {
    ::kill(program, SIGKILL);
    FAIL() << (seen ? "the job was not held in time" : "the job never wrote its second page");
  }
  writeLines(job_ + "/INPUT.TXT", kLargeLines, [&](int n) {
    std::string text = line(n);
    text[text.size() - 1] = ',';
    return text;
  });
  ::kill(program, SIGCONT);

  EXPECT_EQ(status(), "status=1\n");
  expectTerminalRestored(*tmux);
  EXPECT_EQ(err(), "splintra: Input changed while it was split: INPUT.TXT\n");
  const int pages = expectCompletePages(line, kLargeLines);
  EXPECT_GE(pages, 2);
  EXPECT_LT(pages, 67);
}

// A page that would go past the file-size limit is the full disk it amounts to, named with the
// page, not an end by SIGXFSZ; the pages before it stay complete.
TEST_F(FaultTest, FileSizeLimitEndsWithDiskFullNamingThePage) {
  const LineText line = [](int n) {
    std::string text = smallLine(n);
    text.resize(300, '.');
    return text;
  };
  writeLines(job_ + "/INPUT.TXT", 130, line);  // pages of about 18 KB
  auto tmux = start("", "ulimit -f 8;");       // 4 or 8 KB (512- or 1024-byte blocks)
  enterPathAndPrefix(*tmux, "input.txt");
  ASSERT_TRUE(waitForTagField(*tmux));
  tmux->type(kTag);
  tmux->keys("Enter");

  EXPECT_EQ(status(), "status=1\n");
  expectTerminalRestored(*tmux);
  const std::string message = err();
  const std::string lead = "splintra: Disk full: ";
  ASSERT_EQ(message.rfind(lead, 0), 0u) << message;
  const std::string failed = message.substr(lead.size(), message.size() - lead.size() - 1);
  const int failedPage = std::atoi(failed.substr(3, 3).c_str());
  ASSERT_EQ(failed, pageName(failedPage)) << message;
  for (int page = 1; page < failedPage; ++page) {
    EXPECT_TRUE(jobFile(pageName(page)) == completePage(line, 130, page)) << pageName(page);
  }
  expectOutsideUntouched();
}

// A fatal error with standard error a pipe whose reader has gone still ends with status 1
// and the terminal restored: the message is lost, the status is not.
TEST_F(FaultTest, FatalErrorWithStandardErrorAClosedPipeEndsWithStatusOne) {
  writeLines(job_ + "/INPUT.TXT", 130, smallLine);
  const std::string command =
      "stty -g > ../before.txt; { sh -c 'echo $$ > ../pid.txt; exec \"$0\" 2>&1 >/dev/tty' " +
      shellQuoted(program_) +
      "; s=$?; stty -g < /dev/tty > ../after.txt; echo \"status=$s\" > ../status.txt; } | true; "
      "exec sleep 600";
  TmuxSession tmux(job_, command, {.socketTag = "flt"});
  ASSERT_TRUE(tmux.started());
  enterPathAndPrefix(tmux, "input.txt");
  ASSERT_TRUE(waitForTagField(tmux));
  std::filesystem::remove(job_ + "/INPUT.TXT");
  tmux.type(kTag);
  tmux.keys("Enter");

  EXPECT_EQ(status(), "status=1\n");
  expectTerminalRestored(tmux);
  EXPECT_EQ(jobEntries(), std::set<std::string>{});
}

// An input with no line end for as long as the pass can read (a sparse file of NUL bytes,
// which are dropped): the examination's frame still reaches the screen, and a terminating
// signal is acted on at once, not when the pass ends.
TEST_F(FaultTest, SignalIsActedOnInTheMiddleOfAHugeLine) {
  const std::string big = job_ + "/BIG.DAT";
  { std::ofstream create(big, std::ios::binary); }
  std::filesystem::resize_file(big, std::uintmax_t{1} << 40);  // 1 TiB, all of it a hole
  auto tmux = start();
  // Whatever fails below, a program still deep in the pass is not left reading behind the
  // test (the hang-up of the pane's end is acted on no sooner than the signal).
  struct KillIfRunning {
    std::string statusFile;
    pid_t program;
    ~KillIfRunning() {
      std::error_code error;
      if (program > 0 && !std::filesystem::exists(statusFile, error)) ::kill(program, SIGKILL);
    }
  } killIfRunning{scratch / "status.txt", pid()};
  enterPathAndPrefix(*tmux, "big.dat");
  ASSERT_TRUE(waitForTagField(*tmux));
  tmux->keys("Enter");
  ASSERT_TRUE(tmux->waitFor("Examining File:")) << "the examination's frame never came";
  std::this_thread::sleep_for(300ms);  // well inside the long pass

  const auto sent = std::chrono::steady_clock::now();
  ::kill(pid(), SIGTERM);
  EXPECT_EQ(status(), "status=143\n");
  const auto took = std::chrono::steady_clock::now() - sent;
  // A generous bound: the pass itself would take minutes.
  EXPECT_LT(took, 5s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                      << " ms";
  expectTerminalRestored(*tmux);
  EXPECT_EQ(jobEntries(), std::set<std::string>{"BIG.DAT"});
}

struct LongLineCase {
  const char* name;
  std::function<std::string()> text;
};

TEST_F(FaultTest, LineOverTheLimitEndsWithLineTooLongBeforeAnyPage) {
  const LongLineCase cases[] = {
      {"a line of 32,768 characters",
       [] { return "a short line\r\n" + std::string(32768, 'x') + "\r\nthe end\r\n"; }},
      {"LF line ends only, 35,000 characters",
       [] {
         std::string text;
         for (int i = 0; i < 7000; ++i) text += "line\n";
         return text;
       }},
  };
  for (const LongLineCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(job_);
    std::filesystem::create_directory(job_);
    std::filesystem::remove(scratch / "status.txt");
    writeFile(job_ + "/LONG.TXT", c.text());
    auto tmux = start();
    enterPathAndPrefix(*tmux, "long.txt");
    ASSERT_TRUE(waitForTagField(*tmux));
    tmux->keys("Enter");

    EXPECT_EQ(status(), "status=1\n");
    expectTerminalRestored(*tmux);
    EXPECT_EQ(err(), "splintra: Line too long: LONG.TXT\n");
    EXPECT_EQ(jobEntries(), std::set<std::string>{"LONG.TXT"});
  }
}

// ------------------------------------------------------------------- the window's size

// The look of the pane once it has stopped changing (a box's growth has ended).
std::string settledLook(TmuxSession& tmux) {
  std::string previous = tmux.look();
  waitUntil([&] {
    std::this_thread::sleep_for(50ms);
    const std::string now = tmux.look();
    const bool same = now == previous;
    previous = now;
    return same;
  });
  return previous;
}

// Too small a window shows the notice and keeps the keys; grown back, the screen is exactly
// as before, with what was typed meanwhile.
TEST_F(FaultTest, WindowShrunkAndGrownBackWhileAFieldIsEdited) {
  writeLines(job_ + "/INPUT.TXT", 130, smallLine);
  auto tmux = start();
  ASSERT_TRUE(tmux->waitFor("Path Name to process"));
  tmux->type("INPUT");
  ASSERT_TRUE(waitUntil([&] { return tmux->cursorAt(10, 11); }));
  const std::string before = settledLook(*tmux);

  tmux->resize(60, 20);
  ASSERT_TRUE(tmux->waitFor("Enlarge the terminal to 80 x 25 (now 60 x 20)"));
  tmux->type(".TXT");  // typed while the window is too small
  tmux->resize(80, 25);
  ASSERT_TRUE(tmux->waitForGone("Enlarge the terminal"));
  ASSERT_TRUE(waitUntil([&] { return tmux->cursorAt(10, 15); }));
  EXPECT_NE(tmux->capture()[9].find("INPUT.TXT"), std::string::npos) << tmux->capture()[9];

  // Taking the four characters out again gives the screen as it was.
  tmux->keys("BSpace BSpace BSpace BSpace");
  ASSERT_TRUE(waitUntil([&] { return tmux->cursorAt(10, 11); }));
  EXPECT_EQ(settledLook(*tmux), before);

  tmux->keys("C-End");  // the field emptied: nothing more is to happen
  tmux->resize(60, 20);
  ASSERT_TRUE(tmux->waitFor("Enlarge the terminal"));
  ::kill(pid(), SIGTERM);
  EXPECT_EQ(status(), "status=143\n");
  expectTerminalRestored(*tmux);
}

TEST_F(FaultTest, WindowShrunkAndGrownBackWhileABoxIsShown) {
  auto tmux = start();
  ASSERT_TRUE(tmux->waitFor("Path Name to process"));
  tmux->type("nothere.txt");
  tmux->keys("Enter");
  ASSERT_TRUE(tmux->waitFor("<Any Key Continues>"));
  const std::string box = settledLook(*tmux);

  tmux->resize(70, 24);
  ASSERT_TRUE(tmux->waitFor("Enlarge the terminal to 80 x 25 (now 70 x 24)"));
  tmux->resize(80, 25);
  ASSERT_TRUE(tmux->waitForGone("Enlarge the terminal"));
  EXPECT_EQ(settledLook(*tmux), box);

  // A key pressed while the window is too small answers the box.
  tmux->resize(70, 24);
  ASSERT_TRUE(tmux->waitFor("Enlarge the terminal"));
  tmux->keys("F5");
  tmux->resize(80, 25);
  ASSERT_TRUE(tmux->waitForGone("Enlarge the terminal"));
  EXPECT_TRUE(tmux->waitForGone("Path name not found!"));
  EXPECT_TRUE(waitUntil([&] { return tmux->cursorAt(10, 6); }));

  ::kill(pid(), SIGTERM);
  EXPECT_EQ(status(), "status=143\n");
  expectTerminalRestored(*tmux);
}

// ---------------------------------------------------------------------- no terminal

// Standard input or standard output is no terminal: one line on standard error, status 1,
// and nothing else happens (no page file, nothing sent to the terminal or the file).
TEST_F(FaultTest, StandardInputOrOutputNotATerminal) {
  for (const char* redirection : {"< /dev/null", "> ../out.txt"}) {
    SCOPED_TRACE(redirection);
    writeLines(job_ + "/INPUT.TXT", 130, smallLine);
    writeFile(scratch / "out.txt", "");
    std::filesystem::remove(scratch / "status.txt");
    // The pane's output is recorded from before the program starts.
    const std::string command =
        "while [ ! -e ../go ]; do sleep 0.02; done; stty -g > ../before.txt; " +
        shellQuoted(program_) + " 2> ../err.txt " + redirection +
        "; s=$?; stty -g > ../after.txt; echo \"status=$s\" > ../status.txt";
    TmuxSession tmux(job_, command, {.socketTag = "flt"});
    ASSERT_TRUE(tmux.started());
    const std::string paneOutput = scratch / "pane.txt";
    writeFile(paneOutput, "");
    ASSERT_EQ(tmux.format("#{pane_pipe}"), "0");
    tmux.pipeTo(paneOutput);
    ASSERT_TRUE(waitUntil([&] { return tmux.format("#{pane_pipe}") == "1"; }));
    writeFile(scratch / "go", "");

    EXPECT_EQ(status(), "status=1\n");
    EXPECT_EQ(err(), "splintra: standard input and standard output must be a terminal\n");
    EXPECT_EQ(readFile(scratch / "after.txt"), readFile(scratch / "before.txt"));
    EXPECT_EQ(readFile(scratch / "out.txt"), "");
    EXPECT_EQ(readFile(paneOutput), "");
    EXPECT_EQ(jobEntries(), std::set<std::string>{"INPUT.TXT"});
    std::filesystem::remove(scratch / "go");
  }
}

// --------------------------------------------------------------------- planted links

struct LinkCase {
  const char* name;
  const char* link;     // planted in the job's directory, pointing at ../outside.txt
  const char* failure;  // standard error, or "" for a job that completes
};

// A link under a page file's name or the temporary name never sends text out of the
// directory: the file it points at keeps its bytes, and the link itself is at most removed.
TEST_F(FaultTest, LinksPlantedUnderPageNamesNeverWriteOutsideTheDirectory) {
  const LinkCase cases[] = {
      {"a later page's name", "ABC002.ASC", ""},
      {"the temporary name", "ABC068.ASC", "splintra: Permission denied: ABC068.ASC\n"},
      {"the first page, the set deleted on Y", "ABC001.ASC", ""},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(job_);
    std::filesystem::create_directory(job_);
    std::filesystem::remove(scratch / "status.txt");
    writeFile(outside_, "a file beside the job's directory\n");
    writeLines(job_ + "/INPUT.TXT", 130, smallLine);
    std::filesystem::create_symlink("../outside.txt", job_ + "/" + c.link);
    // The link to a plain file counts as a page of an earlier set only under ABC001.ASC.
    const bool box = std::string(c.link) == "ABC001.ASC";

    auto tmux = start();
    enterPathAndPrefix(*tmux, "input.txt");
    if (box) {
      ASSERT_TRUE(tmux->waitFor("Overwrite? (y/n)"));
      tmux->type("y");
    }
    ASSERT_TRUE(waitForTagField(*tmux));
    tmux->type(kTag);
    tmux->keys("Enter");
    if (*c.failure == '\0') {
      ASSERT_TRUE(tmux->waitFor("Process another file?"));
      tmux->type("n");
      EXPECT_EQ(status(), "status=0\n");
      EXPECT_EQ(expectCompletePages(smallLine, 130), 3);
      EXPECT_TRUE(test::isRegularFile(job_ + "/" + c.link));
    } else {
      EXPECT_EQ(status(), "status=1\n");
      EXPECT_EQ(err(), c.failure);
      EXPECT_TRUE(jobFile("ABC001.ASC") == completePage(smallLine, 130, 1));
      EXPECT_TRUE(jobFile("ABC002.ASC") == completePage(smallLine, 130, 2));
    }
    expectTerminalRestored(*tmux);
    expectOutsideUntouched();
  }
}

}  // namespace
}  // namespace splintra::ui
