/*
 * Drives a tmux server through the tmux command line. The constructor writes the configuration,
 * starts a detached session and asks for the socket's path, which the destructor needs for its
 * clean-up. Input, captures and formats go through tmux(), which puts the private socket in front
 * of the arguments. The waiting methods poll fresh captures until the text is there or gone.
 */
#include "testing/tmux_session.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <thread>

#include "testing/commands.h"
#include "testing/file_helpers.h"

namespace splintra::test {

namespace {

constexpr const char* kTarget = "t";

// Text after the last newline still counts as a row. The resize pads or cuts to 25, so 20 captured
// lines come back with 5 empty rows after them.
Rows rowsOf(const std::string& text) {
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
  rows.resize(25);
  for (std::string& r : rows) {
    while (!r.empty() && r.back() == ' ') r.pop_back();
  }
  return rows;
}

}  // namespace

bool rowsShow(const Rows& rows, std::string_view text) {
  for (const std::string& row : rows) {
    if (row.find(text) != std::string::npos) return true;
  }
  return false;
}

TmuxSession::TmuxSession(const std::string& directory, const std::string& command,
                         const TmuxOptions& options) {
  // The count keeps sessions of one process apart: process 812 with tag unit gives unit-812-1,
  // then unit-812-2.
  static int counter = 0;
  socket_ = options.socketTag + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
  // No configuration file of the user's: no status line, the pane kept after its command
  // ends, no scroll-back.
  config_ = std::filesystem::temp_directory_path() / (socket_ + ".conf");
  writeFile(config_, "set -g status off\nset -g remain-on-exit on\nset -g history-limit 0\n");
  int status = -1;
  tmux({"-f", config_, "new-session", "-d", "-s", kTarget, "-x", std::to_string(options.columns),
        "-y", std::to_string(options.rows), "-c", directory, command},
       &status);
  started_ = status == 0;
  // Asked while the server runs, because after kill-server nothing is left to answer. It stays
  // empty after a failed start, and the destructor then removes no socket.
  if (started_) socketPath_ = format("#{socket_path}");
}

TmuxSession::~TmuxSession() {
  tmux({"kill-server"});
  // The server leaves its socket file behind.
  if (!socketPath_.empty()) std::remove(socketPath_.c_str());
  std::remove(config_.c_str());
}

std::string TmuxSession::tmux(std::vector<std::string> arguments, int* status) {
  // -u: the pane's characters are UTF-8 whatever the locale.
  arguments.insert(arguments.begin(), {"tmux", "-u", "-L", socket_});
  CommandResult result = runCommand(arguments);
  if (status != nullptr) *status = result.status;
  return std::move(result.output);
}

void TmuxSession::type(std::string_view text) {
  // With -l the word Enter arrives as five letters; key() leaves the flag out, so there it is the
  // key.
  tmux({"send-keys", "-t", kTarget, "-l", std::string(text)});
}

void TmuxSession::key(std::string_view name) {
  tmux({"send-keys", "-t", kTarget, std::string(name)});
}

void TmuxSession::keys(std::string_view names) {
  std::vector<std::string> arguments{"send-keys", "-t", kTarget};
  std::size_t at = 0;
  while (at < names.size()) {
    // With no further blank, find gives npos, which min turns into the end of names. Two blanks in
    // a row give an empty piece, which is skipped.
    const std::size_t end = std::min(names.find(' ', at), names.size());
    if (end > at) arguments.emplace_back(names.substr(at, end - at));
    at = end + 1;
  }
  tmux(arguments);
}

void TmuxSession::resize(int columns, int rows) {
  tmux({"resize-window", "-t", kTarget, "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

void TmuxSession::pipeTo(const std::string& file) {
  // tmux hands this string to a shell, hence the quoting of the file name.
  tmux({"pipe-pane", "-t", kTarget, "cat >> " + shellQuoted(file)});
}

std::string TmuxSession::captureText(const std::vector<std::string>& flags) {
  std::vector<std::string> arguments{"capture-pane", "-p", "-t", kTarget};
  arguments.insert(arguments.end(), flags.begin(), flags.end());
  return tmux(arguments);
}

Rows TmuxSession::capture() {
  return rowsOf(captureText());
}

std::string TmuxSession::look() {
  const std::string cursor = format("#{cursor_flag} #{cursor_x},#{cursor_y}");
  // A hidden cursor's place is left out, so two looks do not differ by it.
  return captureText({"-e"}) + "cursor " + (cursor.rfind("1 ", 0) == 0 ? cursor : "hidden");
}

bool TmuxSession::shows(std::string_view text) {
  return rowsShow(capture(), text);
}

bool TmuxSession::waitFor(std::string_view text, std::chrono::milliseconds timeout) {
  return waitUntil([&] { return shows(text); }, timeout);
}

bool TmuxSession::waitForGone(std::string_view text, std::chrono::milliseconds timeout) {
  return waitUntil([&] { return !shows(text); }, timeout);
}

std::optional<Rows> TmuxSession::settledWith(std::string_view text,
                                             std::chrono::milliseconds timeout) {
  using namespace std::chrono_literals;
  const auto end = std::chrono::steady_clock::now() + timeout;
  Rows previous;
  while (std::chrono::steady_clock::now() < end) {
    Rows rows = capture();
    if (rowsShow(rows, text)) {
      // The first match cannot return here, as previous is empty and rows has 25 entries. Losing
      // the text clears previous, so the two equal captures both hold it and follow each other.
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

std::string TmuxSession::format(const std::string& pattern) {
  std::string text = tmux({"display-message", "-p", "-t", kTarget, pattern});
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

bool TmuxSession::cursorAt(int row, int column) {
  // tmux counts from 0: row 24, column 2 is compared with "23,1".
  return format("#{cursor_y},#{cursor_x}") ==
         std::to_string(row - 1) + "," + std::to_string(column - 1);
}

}  // namespace splintra::test
