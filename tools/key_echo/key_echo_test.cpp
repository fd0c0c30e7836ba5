// Runs key_echo in a real terminal (a tmux pane of 80 x 25), types keys into it with
// tmux send-keys and reads the echoed codes back from the pane.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/commands.h"
#include "testing/file_helpers.h"
#include "testing/scratch_directory.h"
#include "testing/tmux_session.h"

namespace {

using namespace splintra::test;

// Whether the pane shows text at least `times` times within 15 s.
bool waitForCount(TmuxSession& tmux, const std::string& text, int times) {
  // Polls the whole visible screen and counts afresh at each look, so lines that have scrolled off
  // would be missed. The test below stays within that limit: 21 keys and the ready line take 22 of
  // the 25 rows.
  return waitUntil(
      [&] {
        const std::string screen = tmux.captureText();
        int found = 0;
        for (auto at = screen.find(text); at != std::string::npos; at = screen.find(text, at + 1)) {
          ++found;
        }
        return found >= times;
      },
      15s);
}

// One key as tmux send-keys names it, with the two codes key_echo must print for it.
struct Sent {
  const char* tmuxKey;
  int charCode;
  int scanCode;
};

TEST(KeyEcho, KeysFromARealTerminalAndTheTerminalPutBack) {
  ASSERT_TRUE(commandAvailable("tmux")) << "tmux is needed for this test";
  const std::string tool = builtProgram("tools/key_echo/key_echo");
  ASSERT_FALSE(tool.empty()) << "key_echo is not built";

  ScratchDirectory scratch("key-echo");
  const std::string before = scratch / "before", after = scratch / "after",
                    status = scratch / "status";

  // The shell writes the files in a fixed order, with "after" last, so text in "after" means that
  // "status" is already complete. The sleep keeps the pane alive, so its screen can still be read
  // for a failure message.
  TmuxSession tmux(scratch.path(),
                   "stty -g > " + shellQuoted(before) + "; " + shellQuoted(tool) + "; echo $? > " +
                       shellQuoted(status) + "; stty -g > " + shellQuoted(after) + "; sleep 600",
                   {.socketTag = "splintra-keys-echo"});
  ASSERT_TRUE(tmux.started());
  // key_echo prints this line once raw mode is on. Keys sent earlier would meet the terminal's
  // ordinary settings, where C-c interrupts the program instead of arriving as a code.
  ASSERT_TRUE(tmux.waitFor("key_echo ready", 15s)) << tmux.captureText();

  // The first five are keys an ordinary terminal setting acts on itself (flow control, quoting,
  // interrupt, suspend). A control letter's character code is its place in the alphabet: C-c gives
  // 3, C-s gives 19. Keys that stand for no character give 0 and are told apart by the scan code
  // alone.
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
    tmux.key(k.tmuxKey);
    // Escape alone must stand apart from the next key's bytes to be a lone ESC.
    if (std::string(k.tmuxKey) == "Escape") {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    expected.push_back("char=" + std::to_string(k.charCode) +
                       " scan=" + std::to_string(k.scanCode));
  }
  ASSERT_TRUE(waitForCount(tmux, "char=", static_cast<int>(std::size(keys)))) << tmux.captureText();

  std::vector<std::string> echoed;
  std::istringstream lines(tmux.captureText());
  for (std::string line; std::getline(lines, line);) {
    // Drops the ready line and the empty rows, and cuts padding blanks, so that what is left
    // compares exactly with the expected strings.
    if (line.rfind("char=", 0) == 0)
      echoed.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
  }
  EXPECT_EQ(echoed, expected);

  tmux.key("q");
  tmux.key("q");
  // The shell creates "after" empty before stty writes to it, so the wait is for content and not
  // for the file.
  ASSERT_TRUE(waitUntil([&] { return !readFileIfPresent(after).value_or("").empty(); }, 15s))
      << tmux.captureText();
  EXPECT_EQ(readFile(status), "0\n");
  EXPECT_FALSE(readFile(before).empty());
  EXPECT_EQ(readFile(after), readFile(before)) << "terminal settings not restored";
}

}  // namespace
