// The built program in a real terminal (tmux at 80 x 25) while the terminal itself and the
// mouse send their strings and reports: none of them may end a field or type into it.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "testing/commands.h"
#include "testing/file_helpers.h"
#include "testing/scratch_directory.h"
#include "testing/screen_fixtures.h"
#include "testing/tmux_session.h"

namespace splintra::ui {
namespace {

using namespace test;

// Bytes as tmux send-keys -H takes them: two hex digits each.
std::string hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out += ' ';
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

TEST(TerminalStrings, StringsAndMouseReportsChangeNoField) {
  ASSERT_TRUE(commandAvailable("tmux")) << "tmux is needed for this test";
  const std::string program = programPath();
  ASSERT_FALSE(program.empty()) << "build/splintra not found (SPLINTRA_BUILD_DIR)";

  ScratchDirectory scratch;
  writeFile(scratch / "REPORT.TXT", crlfText(inputLines(130)));
  TmuxSession tmux(scratch.path(),
                   shellQuoted(program) + " 2> err.txt; echo \"status=$?\" > status.txt",
                   {.socketTag = "strings"});
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.waitFor("Path Name to process (d:/Pathname/Filename):"));

  const std::string esc = "\x1b", st = esc + "\\";
  auto send = [&](const std::string& bytes) { tmux.keys("-H" + hex(bytes)); };

  // A window title string (OSC ended by BEL) before the path, a mouse click after it.
  send(esc + "]0;x\a");
  tmux.type("report.txt");
  send(esc + "[M !!");
  ASSERT_TRUE(tmux.waitFor("report.txt"));
  // Ten characters typed from column 6: the cursor stands after them, and nothing else is
  // in the field.
  EXPECT_TRUE(tmux.cursorAt(10, 16));
  EXPECT_EQ(tmux.capture()[9].find("0;x"), std::string::npos) << tmux.capture()[9];
  EXPECT_EQ(tmux.capture()[9].find('!'), std::string::npos) << tmux.capture()[9];
  tmux.keys("Enter");

  // Into the prefix: an X10 mouse report, an SGR one, a DCS string ended by ESC backslash.
  ASSERT_TRUE(tmux.waitFor("Default file name prefix (5 Chars Max):"));
  send(esc + "[M#\x21\x21" + esc + "[<0;47;11M" + esc + "[<0;47;11m" + esc + "P1$r0m" + st);
  tmux.type("abc");
  send(esc + "_apc" + st + esc + "^pm\a" + esc + "Xsos" + st);
  tmux.keys("Enter");

  tmux.type("Tag");
  send(esc + "]11;rgb:0000/0000/0000" + st);
  tmux.keys("Enter");
  ASSERT_TRUE(tmux.waitFor("Process another file? Yes No")) << readFile(scratch / "err.txt");
  tmux.type("n");
  ASSERT_TRUE(waitUntil([&] { return readFileIfPresent(scratch / "status.txt") == "status=0\n"; }))
      << readFileIfPresent(scratch / "status.txt").value_or("") << readFile(scratch / "err.txt");

  // The job ran with exactly the three values typed.
  for (const char* page : {"ABC001.ASC", "ABC002.ASC", "ABC003.ASC"}) {
    const std::string text = readFile(scratch / page);
    ASSERT_FALSE(text.empty()) << page;
    const std::string header = text.substr(2, text.find("\r\n", 2) - 2);
    const auto tag = header.find_first_not_of(' ');
    const auto label = header.find("Page ");
    ASSERT_NE(label, std::string::npos) << page << ": " << header;
    EXPECT_EQ(header.substr(tag, label - tag), "Tag" + std::string(label - tag - 3, ' '))
        << page << ": " << header;
  }
  EXPECT_EQ(readFileIfPresent(scratch / "ABC004.ASC"), std::nullopt);
}

}  // namespace
}  // namespace splintra::ui
