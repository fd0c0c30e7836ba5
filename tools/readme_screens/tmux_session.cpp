/*
 * Runs commands with their output captured and, on top of that, drives a program in a detached
 * tmux session on a server of its own. Each session call starts a short-lived tmux client through
 * runCommand, so the object holds no open connection, just the socket name and whether the start
 * succeeded. Input goes in through type and key; the waiting methods poll capture until a
 * deadline. The session lasts as long as the object, whose destructor ends the server.
 */
#include "tmux_session.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace readme {

CommandResult runCommand(const std::vector<std::string>& argv) {
  CommandResult result;
  int out[2];
  // Close-on-exec keeps both pipe ends out of the child; the copy made as its descriptor 1 does
  // not carry the flag.
  if (argv.empty() || ::pipe2(out, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  // posix_spawnp wants non-const pointers. They point into argv's strings, which outlive the call.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned == 0) {
    char buffer[4096];
    // Reads to the end before waiting for the child, because a child blocked on a full pipe would
    // never exit. End of file comes only once no write end is open, which is why the parent has
    // closed its own. A read interrupted by a signal is tried again.
    for (;;) {
      const ssize_t n = ::read(out[0], buffer, sizeof buffer);
      if (n > 0) {
        result.output.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        break;
      }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal has no exit code and gives -1, so it cannot pass for a success.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ::close(out[0]);
  return result;
}

bool commandAvailable(const std::string& name) {
  return runCommand({"sh", "-c", "command -v " + shellQuoted(name)}).status == 0;
}

std::string shellQuoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    // A single quote cannot stand inside single quotes: close them, add an escaped quote, open
    // them again. So it's becomes 'it'\''s'.
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// Looks at each row by itself, so text that wraps onto the next row is not found.
bool rowsShow(const Rows& rows, std::string_view text) {
  for (const std::string& row : rows) {
    if (row.find(text) != std::string::npos) return true;
  }
  return false;
}

TmuxSession::TmuxSession(const std::string& directory, const std::string& command) {
  static int counter = 0;
  // The process id separates programs running at the same time, the counter separates sessions
  // within one program.
  socket_ = "rs-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
  // No configuration file of the user's: no status line, the pane kept after its command
  // ends, no scroll-back.
  const std::string config = directory + "/tmux.conf";
  const std::string settings =
      "set -g status off\nset -g remain-on-exit on\nset -g history-limit 0\n";
  if (FILE* f = std::fopen(config.c_str(), "w")) {
    std::fputs(settings.c_str(), f);
    std::fclose(f);
  }
  started_ = tmux({"-f", config, "new-session", "-d", "-s", "rs", "-x", "80", "-y", "25", "-c",
                   directory, command})
                 .status == 0;
}

TmuxSession::~TmuxSession() {
  // With remain-on-exit set, the pane outlasts its command, so the server has to be told to end.
  tmux({"kill-server"});
  // The server leaves its socket file behind.
  std::remove(
      (std::string(std::getenv("TMUX_TMPDIR") != nullptr ? std::getenv("TMUX_TMPDIR") : "/tmp") +
       "/tmux-" + std::to_string(::getuid()) + "/" + socket_)
          .c_str());
}

CommandResult TmuxSession::tmux(std::vector<std::string> arguments) {
  // -u: the pane's characters are UTF-8 whatever the locale.
  arguments.insert(arguments.begin(), {"tmux", "-u", "-L", socket_});
  return runCommand(arguments);
}

void TmuxSession::type(std::string_view text) {
  // With -l the text is sent letter by letter: "Enter" arrives as five letters here, but as the
  // Enter key through key().
  tmux({"send-keys", "-t", "rs", "-l", std::string(text)});
}

void TmuxSession::key(std::string_view name) {
  tmux({"send-keys", "-t", "rs", std::string(name)});
}

Rows TmuxSession::capture() {
  const std::string text = tmux({"capture-pane", "-p", "-t", "rs"}).output;
  Rows rows;
  std::string row;
  for (char c : text) {
    if (c == '\n') {
      rows.push_back(row);
      row.clear();
    } else {
      row += c;
    }
  }
  if (!row.empty()) rows.push_back(row);
  // Callers can rely on 25 rows, the height the session was created with. If tmux printed nothing,
  // all of them are empty.
  rows.resize(25);
  for (std::string& r : rows) {
    while (!r.empty() && r.back() == ' ') r.pop_back();
  }
  return rows;
}

// Settled means two captures in a row that show text and are equal, about 60 ms apart, so a
// half-drawn screen is not returned. The first capture never matches, since previous starts empty
// and a capture has 25 rows. If text disappears in between, the comparison starts over.
std::optional<Rows> TmuxSession::settledWith(std::string_view text,
                                             std::chrono::milliseconds timeout) {
  using namespace std::chrono_literals;
  const auto end = std::chrono::steady_clock::now() + timeout;
  Rows previous;
  while (std::chrono::steady_clock::now() < end) {
    Rows rows = capture();
    if (rowsShow(rows, text)) {
      if (rows == previous) return rows;
      previous = std::move(rows);
      std::this_thread::sleep_for(60ms);
    } else {
      previous.clear();
      std::this_thread::sleep_for(20ms);
    }
  }
  return std::nullopt;
}

// One capture without the text is enough here; the rest of the screen may still be changing.
bool TmuxSession::waitUntilGone(std::string_view text, std::chrono::milliseconds timeout) {
  using namespace std::chrono_literals;
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (!rowsShow(capture(), text)) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

}  // namespace readme
