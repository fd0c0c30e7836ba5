// The demonstration program on a real terminal emulator: tmux at 80 x 25 runs it, and what
// the pane shows is compared cell by cell, character and colour, with the grid the program
// says it drew. Afterwards the pane's terminal settings are what they were before.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "testing/commands.h"
#include "testing/file_helpers.h"
#include "testing/scratch_directory.h"
#include "testing/tmux_session.h"

namespace {

using namespace splintra::test;

// One screen position as both sides of the comparison describe it. The defaults 39 and 49 are the
// SGR numbers for default colours, which expectedGrid() does not produce for a parsed cell, so a
// position the capture leaves out shows up as a difference.
struct Cell {
  char32_t character = U' ';
  int foreground = 39;
  int background = 49;
  bool blink = false;
  friend bool operator==(const Cell&, const Cell&) = default;
};

using Grid = std::vector<std::vector<Cell>>;

// A final newline adds no empty entry, so a complete dump gives exactly 50 lines.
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
    // The lead byte tells how many continuation bytes follow, and each of those adds six bits. E2
    // 95 90 has two: 2 becomes 0x95, then 0x2550. A sequence cut off by the end of the string
    // yields the bits read so far.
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
  // Indexed by the PC colour's three bits. Exchanging the blue and red bits also swaps 3 with 6,
  // while 0, 2, 5 and 7 stay put.
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  const std::vector<std::string> text = lines(dump);
  Grid grid(25, std::vector<Cell>(80));
  // The empty grid marks an unusable dump; the tests check for 25 rows before comparing, because
  // firstDifference() indexes without checking.
  if (text.size() < 50) return {};
  for (std::size_t r = 0; r < 25; ++r) {
    const std::u32string chars = decodeUtf8(text[r]);
    for (std::size_t c = 0; c < 80 && c < chars.size(); ++c) {
      // Attribute 1F, for example, has foreground 15 and background 1, giving SGR 97 and 44. Bit 7
      // is blink, which leaves three bits for the background.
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
  // Declared outside the row loop so that colours still in force at the end of one line carry on
  // into the next.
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
        // A bare ESC[m has no parameters and means the same as 0, a full reset.
        if (values.empty()) values.push_back(0);
        // Applied from left to right, so a leading 0 clears the pen before later numbers in the
        // same sequence set it. Numbers matching no branch leave it alone.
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
      // Takes the lead byte and its continuation bytes together, so one character advances one
      // column however many bytes it has.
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

// Goes row by row and returns an empty string when the grids match. Both must be 25 by 80.
// Positions are reported from 1, as the drawing calls count them.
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

struct DemoRun {
  std::string demo;
  std::unique_ptr<ScratchDirectory> dir;
  Grid want;
};

// Finds the built demo and its grid; fails the test when it cannot run here.
void prepare(DemoRun& setup) {
  // A failed ASSERT returns only from this function, so the tests wrap the call in
  // ASSERT_NO_FATAL_FAILURE to stop as well.
  ASSERT_TRUE(commandAvailable("tmux")) << "tmux is not installed";
  ASSERT_NE(std::getenv("SPLINTRA_BUILD_DIR"), nullptr)
      << "SPLINTRA_BUILD_DIR is not set (run through ctest)";
  setup.demo = builtProgram("tools/screen_demo/screen_demo");
  ASSERT_FALSE(setup.demo.empty()) << "screen_demo has not been built";
  setup.want = expectedGrid(runCommand({setup.demo, "--dump"}).output);
  setup.dir = std::make_unique<ScratchDirectory>("sdemo");
  ::setenv("LC_ALL", "C.UTF-8", 1);
}

// Starts the demo in a new pane of the given size, with the settings saved before and after.
std::unique_ptr<TmuxSession> startDemo(const DemoRun& r, int columns, int rows) {
  const ScratchDirectory& d = *r.dir;
  // The exit status is taken right after the demo, before another command replaces it. "after" is
  // written last, so once it has content "rc" is complete. The sleep keeps the pane open for the
  // checks that follow the demo's end.
  const std::string script = "stty -g > " + shellQuoted(d / "before") + "; " + shellQuoted(r.demo) +
                             "; echo $? > " + shellQuoted(d / "rc") + "; stty -g > " +
                             shellQuoted(d / "after") + "; sleep 600";
  return std::make_unique<TmuxSession>(
      d.path(), script, TmuxOptions{.columns = columns, .rows = rows, .socketTag = "sdemo"});
}

void expectGridShown(TmuxSession& tmux, const DemoRun& r) {
  Grid got;
  // Polls because the demo draws while the test runs. The last capture stays in got for the
  // failure message. -e keeps the colour sequences and -N the trailing blanks, which are cells to
  // compare too.
  const bool shown = waitUntil([&] {
    got = parseCapture(tmux.captureText({"-e", "-N"}));
    return firstDifference(r.want, got).empty();
  });
  EXPECT_TRUE(shown) << firstDifference(r.want, got);
  EXPECT_EQ(tmux.format("#{alternate_on}"), "1");
  EXPECT_EQ(tmux.format("#{cursor_flag}"), "0");
}

void expectEndsOnAKeyAndRestores(TmuxSession& tmux, const DemoRun& r) {
  const ScratchDirectory& d = *r.dir;
  tmux.key("x");
  // Waits for content, not just the file: the shell creates it before stty has written anything.
  ASSERT_TRUE(waitUntil([&] { return !readFileIfPresent(d / "after").value_or("").empty(); }))
      << "the demo did not end on a key";
  EXPECT_EQ(readFile(d / "rc"), "0\n");
  EXPECT_EQ(readFile(d / "after"), readFile(d / "before"));
  EXPECT_EQ(tmux.format("#{alternate_on}"), "0");
  EXPECT_EQ(tmux.format("#{cursor_flag}"), "1");
}

TEST(ScreenDemoOnTmux, PaneShowsTheDrawnGridAndTheTerminalIsRestored) {
  DemoRun r;
  ASSERT_NO_FATAL_FAILURE(prepare(r));
  ASSERT_EQ(r.want.size(), 25u) << "the demo's --dump gave no grid";
  // Declared after r and so destroyed first, while the scratch directory still exists.
  const auto tmux = startDemo(r, 80, 25);
  ASSERT_TRUE(tmux->started());
  ASSERT_EQ(tmux->format("#{pane_width}x#{pane_height}"), "80x25");
  expectGridShown(*tmux, r);
  expectEndsOnAKeyAndRestores(*tmux, r);
}

TEST(ScreenDemoOnTmux, SmallPaneShowsANoticeUntilItIsEnlarged) {
  DemoRun r;
  ASSERT_NO_FATAL_FAILURE(prepare(r));
  ASSERT_EQ(r.want.size(), 25u) << "the demo's --dump gave no grid";
  const auto tmux = startDemo(r, 60, 20);
  ASSERT_TRUE(tmux->started());
  EXPECT_TRUE(tmux->waitFor("Enlarge the terminal to 80 x 25 (now 60 x 20)"))
      << tmux->captureText();
  // No key is sent before the grid is checked, so enlarging the pane alone must bring up the
  // drawing, and the demo's single key is left for ending it.
  tmux->resize(80, 25);
  expectGridShown(*tmux, r);
  expectEndsOnAKeyAndRestores(*tmux, r);
}

}  // namespace
