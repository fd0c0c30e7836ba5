// The bash completion file, sourced into bash and called as bash calls it.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/commands.h"
#include "testing/creation_watch.h"
#include "testing/file_helpers.h"
#include "testing/program_runs.h"
#include "testing/scratch_directory.h"
#include "testing/tmux_session.h"

namespace splintra::cli {
namespace {

using namespace splintra::test;

// What _splintra offers for the words of a command line (the last one being completed).
std::string completions(const std::string& folder, const std::string& words) {
  ScratchDirectory streams;
  const std::string script = std::string("cd '") + folder + "' && source '" +
                             SPLINTRA_TEST_SOURCE_DIR "/src/cli/splintra.bash-completion" +
                             "' && COMP_WORDS=(" + words +
                             ") && COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && _splintra 2>/dev/null;"
                             " for w in \"${COMPREPLY[@]}\"; do printf '%s\\n' \"$w\"; done | sort";
  writeFile(streams / "script", script);
  EXPECT_EQ(
      std::system(("bash '" + (streams / "script") + "' > '" + (streams / "out") + "'").c_str()),
      0);
  return readFile(streams / "out");
}

// Options complete; -C and --directory (also abbreviated, also as --opt=VALUE in one word
// or in the three words bash makes of it) offer folders only; the prefix and the tag offer
// nothing; after "--" only file names come.
TEST(CompletionTest, OptionsValuesAndFiles) {
  ScratchDirectory folder;
  std::filesystem::create_directory(folder / "pages");
  std::filesystem::create_directory(folder / "my notes");
  writeFile(folder / "plain.txt", "");
  writeFile(folder / "-x.txt", "");
  const struct {
    const char* words;
    const char* offered;
  } cases[] = {
      {"splintra --pre", "--prefix=\n"},
      {"splintra --n", "--no-wait\n"},
      {"splintra --c", "--check\n--crlf\n"},
      {"splintra --j", "--join\n"},
      {"splintra --d", "--directory=\n--dos\n--dry-run\n"},
      {"splintra -C ''", "my notes\npages\n"},
      {"splintra -C p", "pages\n"},
      {"splintra --directory ''", "my notes\npages\n"},
      {"splintra --dir m", "my notes\n"},
      {"splintra --directory =", "my notes\npages\n"},
      {"splintra --directory = p", "pages\n"},
      {"splintra --directory=", "--directory=my notes\n--directory=pages\n"},
      {"splintra --di=p", "--di=pages\n"},
      {"splintra -p ''", ""},
      {"splintra --prefix = ''", ""},
      {"splintra --prefix=", ""},
      {"splintra --tag=Q", ""},
      {"splintra -p x pl", "plain.txt\n"},
      {"splintra -p x -- -", "-x.txt\n"},
      {"splintra -p x -- --", ""},
      {"splintra -- ''", "-x.txt\nmy notes\npages\nplain.txt\n"},
      // A value that reads "--" ends no options.
      {"splintra -t -- --n", "--no-wait\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(completions(folder.path(), c.words), c.offered) << c.words;
}

// In bash itself, at a terminal: what Tab leaves on the command line. An option that takes
// its value after "=" completes with the "=" as it is (no backslash before it) and no blank
// after it, and the value completes after it, as a folder name with its slash.
TEST(CompletionTest, TabInBashKeepsTheEqualsSignAndGoesOnWithTheValue) {
  ScratchDirectory folder;
  std::filesystem::create_directory(folder / "pages");
  std::filesystem::create_directory(folder / "my notes");
  writeFile(folder / "plain.txt", "");
  const struct {
    std::vector<std::string> steps;  // typed text, or "Tab"
    const char* line;                // the command line then
  } cases[] = {
      {{"splintra --dir", "Tab", "#"}, "$ splintra --directory=#"},
      {{"splintra --dir", "Tab", "p", "Tab"}, "$ splintra --directory=pages/"},
      {{"splintra --directory=m", "Tab"}, "$ splintra --directory=my\\ notes/"},
      {{"splintra --ta", "Tab", "#"}, "$ splintra --tag=#"},
      // A "#" typed after shows the blank Tab put after a whole word.
      {{"splintra --pre", "Tab", "x --q", "Tab", "#"}, "$ splintra --prefix=x --quiet #"},
      {{"splintra -C p", "Tab"}, "$ splintra -C pages/"},
      {{"splintra -p x pl", "Tab", "#"}, "$ splintra -p x plain.txt #"},
  };
  const std::string completion = SPLINTRA_TEST_SOURCE_DIR "/src/cli/splintra.bash-completion";
  TmuxSession bash(
      folder.path(),
      "env -i TERM=xterm HOME=" + shellQuoted(folder.path()) + " PS1='$ ' bash --norc --noprofile",
      TmuxOptions{100, 10, "splintra-completion"});
  ASSERT_TRUE(bash.started());
  ASSERT_TRUE(bash.waitFor("$"));
  bash.type("source " + shellQuoted(completion) + " && clear");
  bash.key("Enter");
  for (const auto& c : cases) {
    ASSERT_TRUE(waitUntil([&] { return bash.capture().front() == "$"; })) << bash.captureText();
    std::string typed;  // the last text typed, which the line shows before a Tab
    for (const std::string& step : c.steps) {
      if (step == "Tab") {
        // Every Tab of the table completes something: it has run once the line, which showed
        // what was typed, changes.
        std::string before;
        ASSERT_TRUE(waitUntil([&] {
          before = bash.capture().front();
          return before.ends_with(typed);
        })) << "got: "
            << before << "\nwanted it to end with: " << typed;
        bash.key("Tab");
        ASSERT_TRUE(waitUntil([&] { return bash.capture().front() != before; }, 3s))
            << "Tab left the line as it was: " << before;
        typed.clear();
      } else {
        bash.type(step);
        typed = step;
      }
    }
    EXPECT_TRUE(waitUntil([&] { return bash.capture().front() == c.line; }, 3s))
        << "got: " << bash.capture().front() << "\nwanted: " << c.line;
    bash.key("C-u");
    bash.type("clear");
    bash.key("Enter");
  }
}

}  // namespace
}  // namespace splintra::cli
