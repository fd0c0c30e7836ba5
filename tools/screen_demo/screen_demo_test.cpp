// The demonstration program on a real terminal emulator: tmux at 80 x 25 runs it, and what
// the pane shows is compared cell by cell, character and colour, with the grid the program
// says it drew. Afterwards the pane's terminal settings are what they were before.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Cell {
  char32_t character = U' ';
  int foreground = 39;
  int background = 49;
  bool blink = false;
  friend bool operator==(const Cell&, const Cell&) = default;
};

using Grid = std::vector<std::vector<Cell>>;

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream s(text);
  for (std::string line; std::getline(s, line);) out.push_back(line);
  return out;
}

std::u32string decodeUtf8(const std::string& s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i++]);
    const int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    for (int k = 0; k < extra && i < s.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    out.push_back(c);
  }
  return out;
}

// The grid from the program's --dump: 25 lines of characters, then 25 of attribute bytes.
// Colours are given as the SGR numbers a terminal reports: PC blue 1 and red 4 swap places.
Grid expectedGrid(const std::string& dump) {
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  const std::vector<std::string> text = lines(dump);
  Grid grid(25, std::vector<Cell>(80));
  if (text.size() < 50) return {};
  for (std::size_t r = 0; r < 25; ++r) {
    const std::u32string chars = decodeUtf8(text[r]);
    for (std::size_t c = 0; c < 80 && c < chars.size(); ++c) {
      const int attribute = std::stoi(text[25 + r].substr(2 * c, 2), nullptr, 16);
      const int fg = attribute & 15, bg = (attribute >> 4) & 7;
      grid[r][c] = Cell{chars[c], (fg < 8 ? 30 : 90) + kAnsi[fg & 7], 40 + kAnsi[bg],
                        (attribute & 0x80) != 0};
    }
  }
  return grid;
}

// The pane as capture-pane -e -N prints it: text with SGR sequences.
Grid parseCapture(const std::string& capture) {
  Grid grid(25, std::vector<Cell>(80));
  Cell pen;
  const std::vector<std::string> rows = lines(capture);
  for (std::size_t r = 0; r < rows.size() && r < 25; ++r) {
    const std::string& line = rows[r];
    std::size_t column = 0;
    for (std::size_t i = 0; i < line.size();) {
      if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
        const std::size_t end = line.find('m', i);
        if (end == std::string::npos) break;
        std::stringstream params(line.substr(i + 2, end - i - 2));
        std::vector<int> values;
        for (std::string p; std::getline(params, p, ';');)
          values.push_back(p.empty() ? 0 : std::stoi(p));
        if (values.empty()) values.push_back(0);
        for (int v : values) {
          if (v == 0) {
            pen = Cell{};
          } else if (v == 5) {
            pen.blink = true;
          } else if (v == 25) {
            pen.blink = false;
          } else if ((v >= 30 && v <= 39) || (v >= 90 && v <= 97)) {
            pen.foreground = v;
          } else if ((v >= 40 && v <= 49) || (v >= 100 && v <= 107)) {
            pen.background = v;
          }
        }
        i = end + 1;
        continue;
      }
      const std::size_t start = i++;
      while (i < line.size() && (static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) ++i;
      const std::u32string c = decodeUtf8(line.substr(start, i - start));
      if (column < 80 && !c.empty()) {
        Cell cell = pen;
        cell.character = c[0];
        grid[r][column] = cell;
      }
      ++column;
    }
  }
  return grid;
}

std::string firstDifference(const Grid& want, const Grid& got) {
  for (std::size_t r = 0; r < 25; ++r) {
    for (std::size_t c = 0; c < 80; ++c) {
      const Cell& w = want[r][c];
      const Cell& g = got[r][c];
      if (!(w == g)) {
        std::ostringstream s;
        s << "row " << r + 1 << " column " << c + 1 << ": want U+" << std::hex
          << static_cast<unsigned>(w.character) << std::dec << " " << w.foreground << "/"
          << w.background << (w.blink ? " blink" : "") << ", pane has U+" << std::hex
          << static_cast<unsigned>(g.character) << std::dec << " " << g.foreground << "/"
          << g.background << (g.blink ? " blink" : "");
        return s.str();
      }
    }
  }
  return {};
}

class Tmux {
 public:
  Tmux(const std::string& directory) {
    static int counter = 0;
    socket_ = "sdemo-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    config_ = directory + "/tmux.conf";
    std::ofstream(config_) << "set -g status off\n";
  }
  ~Tmux() {
    run(tmux("kill-server") + " 2>/dev/null");
    // The server leaves its socket file behind.
    std::remove(
        (std::string(std::getenv("TMUX_TMPDIR") != nullptr ? std::getenv("TMUX_TMPDIR") : "/tmp") +
         "/tmux-" + std::to_string(::getuid()) + "/" + socket_)
            .c_str());
  }
  std::string tmux(const std::string& arguments) const {
    return "tmux -L " + socket_ + " -f " + config_ + " " + arguments;
  }
  std::string format(const std::string& f) const {
    std::string out = run(tmux("display-message -p '" + f + "'"));
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

 private:
  std::string socket_;
  std::string config_;
};

template <typename Condition>
bool waitFor(Condition condition, std::chrono::seconds limit = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

struct DemoRun {
  std::string demo;
  std::string dir;
  Grid want;
};

// Finds the built demo and its grid; false (with the reason) when the test cannot run here.
bool prepare(DemoRun& setup, std::string& reason) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) {
    reason = "tmux is not installed";
    return false;
  }
  const char* buildDir = std::getenv("SPLINTRA_BUILD_DIR");
  if (buildDir == nullptr) {
    reason = "SPLINTRA_BUILD_DIR is not set (run through ctest)";
    return false;
  }
  setup.demo = std::string(buildDir) + "/tools/screen_demo/screen_demo";
  if (::access(setup.demo.c_str(), X_OK) != 0) {
    reason = setup.demo + " has not been built";
    return false;
  }
  setup.want = expectedGrid(run(setup.demo + " --dump"));
  char directoryTemplate[] = "/tmp/sdemo-XXXXXX";
  if (::mkdtemp(directoryTemplate) == nullptr) {
    reason = "no scratch directory";
    return false;
  }
  setup.dir = directoryTemplate;
  ::unsetenv("TMUX");
  ::setenv("LC_ALL", "C.UTF-8", 1);
  return true;
}

// Starts the demo in a new pane of the given size, with the settings saved before and after.
void startDemo(const Tmux& tmux, const DemoRun& r, int columns, int rows) {
  const std::string script = "stty -g > " + r.dir + "/before; " + r.demo + "; echo $? > " + r.dir +
                             "/rc; stty -g > " + r.dir + "/after; sleep 600";
  ASSERT_EQ(std::system(tmux.tmux("new-session -d -x " + std::to_string(columns) + " -y " +
                                  std::to_string(rows) + " \"" + script + "\"")
                            .c_str()),
            0);
}

void expectGridShown(const Tmux& tmux, const DemoRun& r) {
  Grid got;
  const bool shown = waitFor([&] {
    got = parseCapture(run(tmux.tmux("capture-pane -e -p -N")));
    return firstDifference(r.want, got).empty();
  });
  EXPECT_TRUE(shown) << firstDifference(r.want, got);
  EXPECT_EQ(tmux.format("#{alternate_on}"), "1");
  EXPECT_EQ(tmux.format("#{cursor_flag}"), "0");
}

void expectEndsOnAKeyAndRestores(const Tmux& tmux, const DemoRun& r) {
  run(tmux.tmux("send-keys x"));
  ASSERT_TRUE(waitFor([&] { return !readFile(r.dir + "/after").empty(); }))
      << "the demo did not end on a key";
  EXPECT_EQ(readFile(r.dir + "/rc"), "0\n");
  EXPECT_EQ(readFile(r.dir + "/after"), readFile(r.dir + "/before"));
  EXPECT_EQ(tmux.format("#{alternate_on}"), "0");
  EXPECT_EQ(tmux.format("#{cursor_flag}"), "1");
}

TEST(ScreenDemoOnTmux, PaneShowsTheDrawnGridAndTheTerminalIsRestored) {
  DemoRun r;
  std::string reason;
  if (!prepare(r, reason)) GTEST_SKIP() << reason;
  ASSERT_EQ(r.want.size(), 25u) << "the demo's --dump gave no grid";
  {
    Tmux tmux(r.dir);
    startDemo(tmux, r, 80, 25);
    ASSERT_EQ(tmux.format("#{pane_width}x#{pane_height}"), "80x25");
    expectGridShown(tmux, r);
    expectEndsOnAKeyAndRestores(tmux, r);
  }
  run("rm -rf " + r.dir);
}

TEST(ScreenDemoOnTmux, SmallPaneShowsANoticeUntilItIsEnlarged) {
  DemoRun r;
  std::string reason;
  if (!prepare(r, reason)) GTEST_SKIP() << reason;
  ASSERT_EQ(r.want.size(), 25u) << "the demo's --dump gave no grid";
  {
    Tmux tmux(r.dir);
    startDemo(tmux, r, 60, 20);
    std::string capture;
    EXPECT_TRUE(waitFor([&] {
      capture = run(tmux.tmux("capture-pane -p"));
      return capture.find("Enlarge the terminal to 80 x 25 (now 60 x 20)") != std::string::npos;
    })) << capture;
    run(tmux.tmux("resize-window -x 80 -y 25"));
    expectGridShown(tmux, r);
    expectEndsOnAKeyAndRestores(tmux, r);
  }
  run("rm -rf " + r.dir);
}

}  // namespace
