#pragma once
// A program in a tmux pane on a tmux server of its own (a private socket per session): keys
// typed into it, its screen and tmux's view of the pane read back. Every tmux command is run
// from an argument list; only the command the pane runs is a shell command line. The server,
// its socket and its configuration file go when the session does.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace splintra::test {

using Rows = std::vector<std::string>;

// True when some row holds text.
bool rowsShow(const Rows& rows, std::string_view text);

struct TmuxOptions {
  int columns = 80;
  int rows = 25;
  // Begins the socket's name, which goes on with the process id and a count.
  std::string socketTag = "splintra";
};

class TmuxSession {
 public:
  static constexpr std::chrono::milliseconds kWait{10'000};

  // Starts the shell command in directory, in a pane of the given size with no status line
  // and no scroll-back. The pane stays after the command ends, so its screen can still be
  // read.
  TmuxSession(const std::string& directory, const std::string& command,
              const TmuxOptions& options = {});
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool started() const { return started_; }

  void type(std::string_view text);    // character by character
  void key(std::string_view name);     // one key by tmux name: Enter, Escape, C-c, F1, ...
  void keys(std::string_view names);   // several, separated by spaces
  void resize(int columns, int rows);  // the window's size in cells
  // Everything sent to the pane from now on is appended to file.
  void pipeTo(const std::string& file);

  // The pane's rows, characters only, trailing blanks removed; 25 of them, also when the
  // pane is smaller.
  Rows capture();
  // capture-pane -p with further flags (-e for colours, -N to keep trailing blanks), as tmux
  // prints it.
  std::string captureText(const std::vector<std::string>& flags = {});
  // The pane with its colours and attributes as escape sequences, and the cursor's place
  // when it is shown: what two moments must share to look the same.
  std::string look();

  bool shows(std::string_view text);
  // Wait until some row holds text / none does; false after the time-out.
  bool waitFor(std::string_view text, std::chrono::milliseconds timeout = kWait);
  bool waitForGone(std::string_view text, std::chrono::milliseconds timeout = kWait);
  // Waits until some row holds text and two captures a moment apart are the same (so no
  // frame is caught half drawn); gives those rows, or nothing after the time-out.
  std::optional<Rows> settledWith(std::string_view text, std::chrono::milliseconds timeout);

  // A tmux format of the pane: #{alternate_on}, #{cursor_flag}, #{pane_tty}, ...
  std::string format(const std::string& pattern);
  // The cursor's row and column, 1-based.
  bool cursorAt(int row, int column);

 private:
  std::string tmux(std::vector<std::string> arguments, int* status = nullptr);

  std::string socket_;
  std::string socketPath_;
  std::string config_;
  bool started_ = false;
};

}  // namespace splintra::test
