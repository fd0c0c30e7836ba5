#pragma once
// Test support for runs of the built program in a real terminal: shell helpers, a tmux server
// of its own with one 80 x 25 pane, and polling with a time-out. Not part of the library.

#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ui/flow_test_support.h"

namespace splintra::ui::testing {

using namespace std::chrono_literals;

// Single-quoted for sh.
inline std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// Runs a command with sh; gives its exit status (-1 when it did not exit).
inline int shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The built program beside the tests (ctest sets SPLINTRA_BUILD_DIR); empty when absent.
inline std::string programPath() {
  const char* dir = std::getenv("SPLINTRA_BUILD_DIR");
  if (dir == nullptr) return "";
  const std::string path = std::string(dir) + "/splintra";
  return ::access(path.c_str(), X_OK) == 0 ? path : "";
}

// Polls until the condition holds; false after the time-out.
inline bool waitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = 10s) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return condition();
}

// One tmux server on a socket of its own (<prefix>-<pid>-<n>), one 80 x 25 pane running a
// shell command in the given directory. The pane stays after the command ends, so the
// screen can still be read; the server is killed with this object.
class Tmux {
 public:
  Tmux(const std::string& directory, const std::string& command,
       const std::string& socketPrefix = "ui") {
    static int counter = 0;
    socket_ = socketPrefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    config_ = std::filesystem::temp_directory_path() / (socket_ + ".conf");
    writeFile(config_, "set -g status off\nset -g remain-on-exit on\nset -g history-limit 0\n");
    started_ = shell("tmux -L " + socket_ + " -f " + shellQuoted(config_) +
                     " new-session -d -s t -x 80 -y 25 -c " + shellQuoted(directory) + " " +
                     shellQuoted(command) + " </dev/null >/dev/null 2>&1") == 0;
    if (started_) socketPath_ = format("#{socket_path}");
  }
  ~Tmux() {
    shell("tmux -L " + socket_ + " kill-server >/dev/null 2>&1");
    // The server leaves its socket behind.
    if (!socketPath_.empty()) std::remove(socketPath_.c_str());
    std::remove(config_.c_str());
  }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  bool started() const { return started_; }

  // Keys by tmux name (Enter, Escape, F1, ...).
  void keys(const std::string& names) { tmux("send-keys -t t " + names); }
  // Text typed character by character.
  void type(const std::string& text) { tmux("send-keys -t t -l " + shellQuoted(text)); }
  // The window's size in cells.
  void resize(int columns, int rows) {
    tmux("resize-window -t t -x " + std::to_string(columns) + " -y " + std::to_string(rows));
  }

  // Everything sent to the pane from now on is appended to file.
  void pipeTo(const std::string& file) {
    tmux("pipe-pane -t t " + shellQuoted("cat >> " + shellQuoted(file)));
  }

  // The pane's rows as text (25 of them, also when the pane is smaller).
  std::vector<std::string> screen() { return rows(capture("-p")); }
  // The pane with its colours and attributes as escape sequences, and the cursor's place
  // when it is shown: what two moments must share to look the same.
  std::string look() {
    const std::string cursor = format("#{cursor_flag} #{cursor_x},#{cursor_y}");
    return capture("-p -e") + "cursor " + (cursor.rfind("1 ", 0) == 0 ? cursor : "hidden");
  }
  bool shows(const std::string& text) {
    for (const auto& row : screen()) {
      if (row.find(text) != std::string::npos) return true;
    }
    return false;
  }
  bool waitFor(const std::string& text) {
    return waitUntil([&] { return shows(text); });
  }
  bool waitForGone(const std::string& text) {
    return waitUntil([&] { return !shows(text); });
  }
  // A tmux format of the pane: #{alternate_on}, #{cursor_flag}, #{pane_tty}, ...
  std::string format(const std::string& pattern) {
    std::string text = capture("display-message -p -t t " + shellQuoted(pattern), false);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  // The cursor's row and column, 1-based.
  bool cursorAt(int row, int column) {
    return format("#{cursor_y},#{cursor_x}") ==
           std::to_string(row - 1) + "," + std::to_string(column - 1);
  }

 private:
  void tmux(const std::string& arguments) {
    shell("tmux -L " + socket_ + " " + arguments + " </dev/null >/dev/null 2>&1");
  }
  std::string capture(const std::string& arguments, bool pane = true) {
    const std::string file = std::filesystem::temp_directory_path() / (socket_ + ".capture");
    shell("tmux -L " + socket_ + " " + (pane ? "capture-pane -t t " : "") + arguments + " > " +
          shellQuoted(file) + " 2>/dev/null </dev/null");
    std::string text = readFile(file);
    std::remove(file.c_str());
    return text;
  }
  static std::vector<std::string> rows(const std::string& text) {
    std::vector<std::string> result;
    std::string row;
    for (char c : text) {
      if (c == '\n') {
        result.push_back(row);
        row.clear();
      } else {
        row += c;
      }
    }
    result.resize(25);
    return result;
  }

  std::string socket_;
  std::string socketPath_;
  std::string config_;
  bool started_ = false;
};

// Tells when an entry of a given name is created in a directory (inotify), with no more delay
// than the kernel's: for acting while the program is in the middle of a file.
class CreationWatch {
 public:
  explicit CreationWatch(const std::string& directory) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0 && ::inotify_add_watch(fd_, directory.c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~CreationWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  CreationWatch(const CreationWatch&) = delete;
  CreationWatch& operator=(const CreationWatch&) = delete;

  bool ok() const { return fd_ >= 0; }

  // Waits until name is created; false after the time-out.
  bool waitFor(const std::string& name, std::chrono::milliseconds timeout = 20s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    alignas(inotify_event) char buffer[16 * 1024];
    while (fd_ >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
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

}  // namespace splintra::ui::testing
