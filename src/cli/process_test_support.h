#pragma once
// Test support for runs of the built program as a process: arguments passed as they are
// (no shell), standard input from a text or a file, standard output and error caught, the
// status as a shell shows it (128 + n for a signal). Not part of the library.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "files/scratch_directory.h"

namespace splintra::cli::testing {

using files::testing::readFile;
using files::testing::ScratchDirectory;
using files::testing::writeFile;

// The built program beside the tests (ctest sets SPLINTRA_BUILD_DIR). A test that cannot
// find it fails.
inline std::string programPath() {
  const char* dir = std::getenv("SPLINTRA_BUILD_DIR");
  const std::string path = dir == nullptr ? "" : std::string(dir) + "/splintra";
  if (path.empty() || ::access(path.c_str(), X_OK) != 0) {
    ADD_FAILURE() << "the built program is missing (SPLINTRA_BUILD_DIR=" << (dir ? dir : "") << ")";
    return "/nonexistent/splintra";
  }
  return path;
}

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

struct Launch {
  std::vector<std::string> arguments;  // after the program's name
  std::string directory = ".";
  std::string input;  // standard input's text, unless inputFile is set
  std::string inputFile;
  // A command put in front of the program, such as setpriv to run as another user.
  std::vector<std::string> wrapper;
};

// Starts the program; gives its pid. out and err are files the streams go to.
inline pid_t start(const Launch& launch, const std::string& out, const std::string& err,
                   const std::string& inputPath) {
  std::vector<std::string> argv = launch.wrapper;
  argv.push_back(programPath());
  argv.insert(argv.end(), launch.arguments.begin(), launch.arguments.end());
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open(inputPath.c_str(), O_RDONLY);
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (in < 0 || o < 0 || e < 0 || ::chdir(launch.directory.c_str()) != 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(o, 1);
    ::dup2(e, 2);
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    ::execvp(raw[0], raw.data());
    ::_exit(127);
  }
  return pid;
}

inline int statusOf(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Runs the program to its end.
inline Outcome run(const Launch& launch) {
  ScratchDirectory streams;
  ::chmod(streams.path().c_str(), 0777);
  std::string inputPath = launch.inputFile;
  if (inputPath.empty()) {
    inputPath = streams / "in";
    writeFile(inputPath, launch.input);
    ::chmod(inputPath.c_str(), 0666);
  }
  const pid_t pid = start(launch, streams / "out", streams / "err", inputPath);
  Outcome result;
  result.status = statusOf(pid);
  result.out = readFile(streams / "out");
  result.err = readFile(streams / "err");
  return result;
}

// The setpriv command that runs a program as nobody, for tests of what root may do anyway;
// empty when this process is no root (it is then not allowed to anyway).
inline std::vector<std::string> asNobody() {
  if (::geteuid() != 0) return {};
  if (std::system("command -v setpriv >/dev/null 2>&1") != 0) {
    ADD_FAILURE() << "setpriv (util-linux) is needed to run this test as nobody";
  }
  return {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"};
}

// Tells when an entry of a name is created in a folder, with no more delay than the
// kernel's: for acting while the program is in the middle of a file.
class CreationWatch {
 public:
  explicit CreationWatch(const std::string& folder) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) ::inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_MOVED_TO);
  }
  ~CreationWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  CreationWatch(const CreationWatch&) = delete;
  CreationWatch& operator=(const CreationWatch&) = delete;

  // False when the name was not created within 20 s.
  bool waitFor(const std::string& name) {
    alignas(inotify_event) char buffer[16 * 1024];
    for (int waited = 0; fd_ >= 0 && waited < 20000; waited += 10) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 10) <= 0) continue;
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      for (ssize_t at = 0; n > 0 && at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0 && name == event->name) return true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return false;
  }

 private:
  int fd_ = -1;
};

// Lines numbered "line 1", "line 2", ... each ended by CR LF.
inline std::string crlfLines(int count, const std::string& end = "\r\n") {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + end;
  return text;
}

// The names in a folder, sorted.
inline std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace splintra::cli::testing
