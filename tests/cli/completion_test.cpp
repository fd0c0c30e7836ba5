// The bash completion file: options complete, -C completes folders.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "testing/commands.h"
#include "testing/creation_watch.h"
#include "testing/file_helpers.h"
#include "testing/program_runs.h"
#include "testing/scratch_directory.h"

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
                             " printf '%s\\n' \"${COMPREPLY[@]}\" | sort";
  writeFile(streams / "script", script);
  EXPECT_EQ(
      std::system(("bash '" + (streams / "script") + "' > '" + (streams / "out") + "'").c_str()),
      0);
  return readFile(streams / "out");
}

TEST(CompletionTest, OptionsAndFolders) {
  ScratchDirectory folder;
  std::filesystem::create_directory(folder / "pages");
  writeFile(folder / "plain.txt", "");
  EXPECT_EQ(completions(folder.path(), "splintra --pre"), "--prefix=\n");
  EXPECT_EQ(completions(folder.path(), "splintra --n"), "--no-wait\n");
  EXPECT_EQ(completions(folder.path(), "splintra -C ''"), "pages\n");
  EXPECT_EQ(completions(folder.path(), "splintra -p x pl"), "plain.txt\n");
}

}  // namespace
}  // namespace splintra::cli
