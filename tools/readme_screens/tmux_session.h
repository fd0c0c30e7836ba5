#pragma once
// A program in an 80 x 25 tmux pane on a tmux server of its own: keys typed into it, its
// characters read back. The server is killed when the session ends.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace readme {

// Runs a program (looked up in PATH) with standard input from /dev/null and standard error
// discarded; gives its exit status (-1 when it could not run or did not exit) and output.
struct CommandResult {
  int status = -1;
  std::string output;
};
CommandResult runCommand(const std::vector<std::string>& argv);

bool commandAvailable(const std::string& name);

// Single-quoted for sh.
std::string shellQuoted(std::string_view text);

using Rows = std::vector<std::string>;

class TmuxSession {
 public:
  // Starts the shell command in directory. The pane stays after the command ends.
  TmuxSession(const std::string& directory, const std::string& command);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool started() const { return started_; }

  void type(std::string_view text);  // character by character
  void key(std::string_view name);   // by tmux key name: Enter, Escape, ...

  // The 25 rows of the pane, characters only, trailing blanks removed.
  Rows capture();

  // Waits until some row holds text and two captures a moment apart are the same (so no
  // frame is caught half drawn); gives those rows, or nothing after the time-out.
  std::optional<Rows> settledWith(std::string_view text, std::chrono::milliseconds timeout);
  // Waits until no row holds text; false after the time-out.
  bool waitUntilGone(std::string_view text, std::chrono::milliseconds timeout);

 private:
  CommandResult tmux(std::vector<std::string> arguments);

  std::string socket_;
  bool started_ = false;
};

bool rowsShow(const Rows& rows, std::string_view text);

}  // namespace readme
