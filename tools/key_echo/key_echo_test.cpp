// Runs key_echo in a real terminal (a tmux pane of 80 x 25), types keys into it with
// tmux send-keys and reads the echoed codes back from the pane.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

// Runs a command through the shell; returns its standard output.
std::string run(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int rc = ::pclose(pipe);
  if (status != nullptr) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

bool haveTmux() {
  int status = -1;
  run("command -v tmux", &status);
  return status == 0;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

fs::path keyEchoPath() {
  const char* dir = std::getenv("SPLINTRA_BUILD_DIR");
  return fs::path(dir != nullptr ? dir : ".") / "tools" / "key_echo" / "key_echo";
}

// One tmux server of its own per test, killed at the end.
class Tmux {
 public:
  explicit Tmux(const std::string& tag)
      : socket_("splintra-keys-" + tag + "-" + std::to_string(::getpid())) {}
  ~Tmux() {
    tmux("kill-server");
    // The server leaves its socket file behind.
    std::remove(
        (std::string(std::getenv("TMUX_TMPDIR") != nullptr ? std::getenv("TMUX_TMPDIR") : "/tmp") +
         "/tmux-" + std::to_string(::getuid()) + "/" + socket_)
            .c_str());
  }

  std::string tmux(const std::string& args, int* status = nullptr) const {
    return run("env -u TMUX tmux -L " + socket_ + " -f /dev/null " + args, status);
  }
  bool start(const std::string& shellCommand) const {
    int status = -1;
    tmux("new-session -d -x 80 -y 25 " + quote("sh -c " + quote(shellCommand)), &status);
    return status == 0;
  }
  void send(const std::string& key) const { tmux("send-keys -t 0 " + key); }
  std::string capture() const { return tmux("capture-pane -p -t 0"); }

  // Waits until the pane shows `text` (at least `times` times).
  bool waitFor(const std::string& text, int times = 1) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string screen = capture();
      int found = 0;
      for (auto at = screen.find(text); at != std::string::npos; at = screen.find(text, at + 1)) {
        ++found;
      }
      if (found >= times) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  std::string socket_;
};

bool waitForFile(const fs::path& path) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < deadline) {
    if (fs::exists(path) && !readFile(path).empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

struct Sent {
  const char* tmuxKey;
  int charCode;
  int scanCode;
};

TEST(KeyEcho, KeysFromARealTerminalAndTheTerminalPutBack) {
  ASSERT_TRUE(haveTmux()) << "tmux is needed for this test";
  const fs::path tool = keyEchoPath();
  ASSERT_TRUE(fs::exists(tool)) << tool << " is not built";

  char scratchTemplate[] = "/tmp/splintra-key-echo-XXXXXX";
  ASSERT_NE(::mkdtemp(scratchTemplate), nullptr);
  const fs::path scratch = scratchTemplate;
  struct RemoveAtEnd {
    fs::path path;
    ~RemoveAtEnd() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } cleanup{scratch};
  const fs::path before = scratch / "before", after = scratch / "after",
                 status = scratch / "status";

  Tmux tmux("echo");
  ASSERT_TRUE(tmux.start("stty -g > " + quote(before.string()) + "; " + quote(tool.string()) +
                         "; echo $? > " + quote(status.string()) + "; stty -g > " +
                         quote(after.string()) + "; sleep 600"));
  ASSERT_TRUE(tmux.waitFor("key_echo ready")) << tmux.capture();

  const Sent keys[] = {
      {"C-s", 19, 31},    {"C-q", 17, 16},     {"C-v", 22, 47},   {"C-c", 3, 46},
      {"C-z", 26, 44},    {"Enter", 13, 28},   {"BSpace", 8, 14}, {"Escape", 27, 1},
      {"Home", 0, 71},    {"End", 0, 79},      {"IC", 0, 82},     {"DC", 0, 83},
      {"Up", 0, 72},      {"Down", 0, 80},     {"Left", 0, 75},   {"Right", 0, 77},
      {"C-Left", 0, 115}, {"C-Right", 0, 116}, {"C-End", 0, 117}, {"F1", 0, 59},
      {"F10", 0, 68},
  };
  std::vector<std::string> expected;
  for (const auto& k : keys) {
    tmux.send(k.tmuxKey);
    // Escape alone must stand apart from the next key's bytes to be a lone ESC.
    if (std::string(k.tmuxKey) == "Escape") {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    expected.push_back("char=" + std::to_string(k.charCode) +
                       " scan=" + std::to_string(k.scanCode));
  }
  ASSERT_TRUE(tmux.waitFor("char=", static_cast<int>(std::size(keys)))) << tmux.capture();

  std::vector<std::string> echoed;
  std::istringstream lines(tmux.capture());
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("char=", 0) == 0)
      echoed.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
  }
  EXPECT_EQ(echoed, expected);

  tmux.send("q");
  tmux.send("q");
  ASSERT_TRUE(waitForFile(after)) << tmux.capture();
  EXPECT_EQ(readFile(status), "0\n");
  EXPECT_FALSE(readFile(before).empty());
  EXPECT_EQ(readFile(after), readFile(before)) << "terminal settings not restored";
}

}  // namespace
