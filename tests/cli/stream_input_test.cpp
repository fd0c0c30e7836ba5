// Inputs that arrive while the job reads them: a named pipe whose writer is already
// writing, a pipe that pauses inside a line, and a device that never ends.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "testing/commands.h"
#include "testing/file_helpers.h"
#include "testing/program_runs.h"
#include "testing/scratch_directory.h"
#include "testing/syscall_stop.h"

namespace splintra::cli {
namespace {

using namespace splintra::test;
namespace fs = std::filesystem;

// Writes to a pipe no reader may hold any more fail (EPIPE) rather than end the test.
class PipeSignalIgnored {
 public:
  PipeSignalIgnored() { old_ = ::signal(SIGPIPE, SIG_IGN); }
  ~PipeSignalIgnored() { ::signal(SIGPIPE, old_); }

 private:
  sighandler_t old_;
};

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// A named pipe given as FILE, its writer writing as soon as the program has opened it: the
// program reads it from the descriptor it opened first, so the writer never finds it
// without a reader. strace holds the program for two seconds before any second open of the
// pipe, which leaves a writer that met a closed pipe then no reader to write to.
TEST(StreamInputTest, ANamedPipeIsReadFromTheDescriptorOpenedFirst) {
  ASSERT_TRUE(commandAvailable("strace")) << "strace is needed to hold a second open";
  const PipeSignalIgnored ignored;
  ScratchDirectory scratch;
  std::string text;
  for (int n = 1; n <= 130; ++n) text += "line " + std::to_string(n) + "\n";
  fs::create_directory(scratch / "ref");
  writeFile(scratch / "ref/in.txt", text);
  ASSERT_EQ(runSplintra(scratch / "ref", {"-p", "abc", "in.txt"}).status, 0);

  const struct {
    const char* name;
    std::size_t piece;  // the writer's writes, after the first of one byte
  } cases[] = {{"written at once", text.size()}, {"written a line at a time", 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string job = scratch / "job";
    fs::remove_all(job);
    fs::create_directory(job);
    const std::string fifo = job + "/in.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ProgramLaunch launch;
    launch.program = programPath();
    launch.arguments = {"-p", "abc", "in.fifo"};
    launch.directory = job;
    launch.wrapper = underStrace({"-f", "-qq", "-o", "/dev/null", "-P", fifo, "-e", "trace=openat",
                                  "-e", "inject=openat:delay_enter=2000000:when=2"});
    launch.wrapper.insert(launch.wrapper.begin(), {"timeout", "20"});
    const pid_t pid = startProgram(launch, scratch / "out", scratch / "err", "/dev/null");
    std::atomic<bool> written = false;
    std::thread writer([&] {
      const int fd = ::open(fifo.c_str(), O_WRONLY);  // once the program has it open
      if (fd < 0) return;
      written = writeAll(fd, text.substr(0, 1));
      for (std::size_t at = 1; written && at < text.size(); at += c.piece) {
        written = writeAll(fd, text.substr(at, c.piece));
      }
      ::close(fd);
    });
    const int status = programStatus(pid);
    if (!written) {
      // A program that never opened the pipe leaves the writer waiting: a reader lets it go.
      const int unblock = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
      writer.join();
      if (unblock >= 0) ::close(unblock);
    } else {
      writer.join();
    }
    EXPECT_TRUE(written) << "the writer met a pipe without a reader";
    EXPECT_EQ(status, 0) << readFile(scratch / "err");
    EXPECT_EQ(readFile(scratch / "out"), "ABC001.ASC\nABC002.ASC\nABC003.ASC\n");
    EXPECT_TRUE(pagesIn(job) == pagesIn(scratch / "ref"));
  }
}

// 4,019 lines and then a line too long: the verdict is the same whether the text comes from
// a file, at once through a pipe, or through a pipe that pauses inside line 4,020 (the
// writer waits until the program has read all there is before it sends the rest).
TEST(StreamInputTest, TheVerdictDoesNotDependOnThePipesTiming) {
  const PipeSignalIgnored ignored;
  ScratchDirectory scratch;
  std::string head;
  for (int n = 1; n <= 4019; ++n) head += std::to_string(n) + "\n";
  const std::string longLine = std::string(40000, 'x') + "\n";
  writeFile(scratch / "in.txt", head + longLine);
  const std::size_t pauseAt = head.size() + 100;

  struct Run {
    int status = -1;
    std::string err;
  };
  const auto throughPipe = [&](bool pause) {
    const std::string fifo = scratch / "stdin.fifo";
    fs::remove(fifo);
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ProgramLaunch launch;
    launch.program = programPath();
    launch.arguments = {"-p", "abc", "-"};
    launch.directory = scratch.path();
    const pid_t pid = startProgram(launch, scratch / "out", scratch / "err", fifo);
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    const std::string text = head + longLine;
    if (pause) {
      writeAll(fd, text.substr(0, pauseAt));
      // Drained: the program has read what there is, and acted on it.
      waitUntil([&] {
        int unread = 0;
        return ::ioctl(fd, FIONREAD, &unread) == 0 && unread == 0;
      });
      writeAll(fd, text.substr(pauseAt));
    } else {
      writeAll(fd, text);
    }
    ::close(fd);
    Run run;
    run.status = programStatus(pid);
    run.err = readFile(scratch / "err");
    return run;
  };

  const ProgramRun file = runSplintra(scratch.path(), {"-p", "abc", "in.txt"});
  const Run atOnce = throughPipe(false);
  const Run paused = throughPipe(true);
  // The file's verdict, told of standard input.
  std::string fromFile = file.err;
  const std::size_t name = fromFile.find("in.txt");
  ASSERT_NE(name, std::string::npos) << fromFile;
  fromFile.replace(name, 6, "standard input");
  EXPECT_EQ(file.status, 1) << file.err;
  EXPECT_EQ(atOnce.status, 1);
  EXPECT_EQ(atOnce.err, fromFile);
  EXPECT_EQ(paused.status, 1);
  EXPECT_EQ(paused.err, fromFile);
  EXPECT_TRUE(pagesIn(scratch.path()).empty());
}

// A device that never ends (or standard input from it), under the DOS rules, which drop
// its NULs: the progress line counts the bytes read, and a signal still ends the program.
TEST(StreamInputTest, AnEndlessDeviceShowsTheBytesReadAndCanBeStopped) {
  ScratchDirectory scratch;
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    const char* input;
  } cases[] = {
      {"FILE /dev/zero", {"--dos", "-p", "abc", "/dev/zero"}, "/dev/null"},
      {"standard input from /dev/zero", {"--dos", "-p", "abc", "-"}, "/dev/zero"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string terminal = ::ptsname(master);
    ProgramLaunch launch;
    launch.program = programPath();
    launch.arguments = c.arguments;
    launch.directory = scratch.path();
    // Standard error on the terminal, which makes the progress line show.
    launch.wrapper = {"sh", "-c", "exec \"$0\" \"$@\" 2>" + shellQuoted(terminal)};
    const pid_t pid = startProgram(launch, scratch / "out", scratch / "err", c.input);
    std::string seen;
    const std::regex counting("Reading  [1-9][0-9,.]* ?[A-Za-z]*bytes");
    const bool counted = waitUntil([&] {
      pollfd p{master, POLLIN, 0};
      while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0) {
        char buffer[4096];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        seen.append(buffer, static_cast<std::size_t>(n));
      }
      return std::regex_search(seen, counting);
    });
    EXPECT_TRUE(counted) << "the progress line: "
                         << seen.substr(seen.size() > 300 ? seen.size() - 300 : 0);
    ::kill(pid, SIGINT);
    EXPECT_EQ(programStatus(pid), 130);
    ::close(master);
    EXPECT_TRUE(pagesIn(scratch.path()).empty());
  }
}

}  // namespace
}  // namespace splintra::cli
