/*
 * Runs other programs for tests and collects what they give back. runCommand spawns an argument
 * list and drains a pipe for its output, and commandAvailable builds on it with a quoted sh line;
 * shell goes through system() and gives the exit status alone. builtProgram joins paths to a build
 * directory fixed during static initialisation.
 */
#include "testing/commands.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "files/unique_fd.h"

extern char** environ;

namespace splintra::test {

CommandResult runCommand(const std::vector<std::string>& argv) {
  CommandResult result;
  int ends[2];
  // An empty list or a failed pipe gives the default result, status -1 and no output.
  // Close-on-exec keeps both pipe ends out of the child; the dup2 onto 1 below makes a copy
  // without that flag.
  if (argv.empty() || ::pipe2(ends, O_CLOEXEC) != 0) return result;
  files::UniqueFd readEnd(ends[0]), writeEnd(ends[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // A tmux started from inside a tmux pane would otherwise take that one for its parent.
  std::vector<char*> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "TMUX=", 5) != 0) environment.push_back(*e);
  }
  environment.push_back(nullptr);
  pid_t pid = 0;
  const int spawned =
      ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent's own write end has to go before the loop below: while it stays open, read never
  // reports end of file.
  writeEnd.reset();
  if (spawned == 0) {
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(readEnd.get(), buffer, sizeof buffer);
      if (n > 0) {
        result.output.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        break;
      }
    }
    // Reaped after the output is drained, so a child that fills the pipe is not left blocked while
    // this waits for it.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return result;
}

bool commandAvailable(const std::string& name) {
  return runCommand({"sh", "-c", "command -v " + shellQuoted(name)}).status == 0;
}

std::string shellQuoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      // Closes the quote, adds an escaped one and opens it again: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

int shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

// SPLINTRA_BUILD_DIR as an absolute path, taken before any test changes the current
// directory: a relative one (SPLINTRA_BUILD_DIR=build) means the folder it names from where
// the test program was started, whichever scratch folder a test then runs the program in.
const std::string& buildDirectory() {
  static const std::string dir = [] {
    const char* named = std::getenv("SPLINTRA_BUILD_DIR");
    if (named == nullptr || *named == '\0') return std::string();
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(named, error);
    return error ? std::string(named) : absolute.lexically_normal().string();
  }();
  return dir;
}
// Initialising this reference makes the first call at program start; without it the first
// builtProgram call would resolve a relative folder, perhaps after a change of directory.
[[maybe_unused]] const std::string& buildDirectoryAtStart = buildDirectory();

}  // namespace

std::string builtProgram(const std::string& relativePath) {
  const std::string& dir = buildDirectory();
  if (dir.empty()) return "";
  const std::string path = dir + "/" + relativePath;
  return ::access(path.c_str(), X_OK) == 0 ? path : "";
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(10ms);
  }
  // One more look after the deadline, so a condition that came true during the last sleep counts,
  // and a zero time-out still tests once.
  return condition();
}

}  // namespace splintra::test
