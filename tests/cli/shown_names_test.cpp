// Names as the command line finds and shows them: a folder part that matches two folders
// without regard to case, and arguments and folders that hold control bytes, which reach
// no message and no summary raw.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/commands.h"
#include "testing/file_helpers.h"
#include "testing/program_runs.h"
#include "testing/scratch_directory.h"

namespace splintra::cli {
namespace {

using namespace splintra::test;
namespace fs = std::filesystem;

std::string numberedLines(int count) {
  std::string text;
  for (int n = 1; n <= count; ++n) text += std::to_string(n) + "\n";
  return text;
}

// Found without regard to case, a folder part is taken only when one folder matches it.
TEST(ShownNamesTest, AFolderPartThatMatchesTwoFoldersIsRefused) {
  ScratchDirectory scratch;
  fs::create_directory(scratch / "sub");
  fs::create_directory(scratch / "SUB");
  writeFile(scratch / "sub/in.txt", numberedLines(10));
  writeFile(scratch / "SUB/in.txt", numberedLines(20));
  writeFile(scratch / "SUB/only.txt", numberedLines(30));
  const std::string both = ": more than one folder matches without regard to case: SUB, sub\n";
  const struct {
    const char* file;
    int status;
    std::string err;
  } cases[] = {
      {"Sub/in.txt", 1, "splintra: Sub/in.txt" + both},
      {"Sub/only.txt", 1, "splintra: Sub/only.txt" + both},
      {"./sUB/in.txt", 1,
       "splintra: ./sUB/in.txt: more than one folder matches without regard "
       "to case: SUB, sub\n"},
      {"sub/in.txt", 0, "sub/in.txt: 10 lines in 1 page file, A001.ASC\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    fs::remove(scratch / "A001.ASC");
    const ProgramRun r = runSplintra(scratch.path(), {"-p", "a", c.file});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(fs::exists(scratch / "A001.ASC"), c.status == 0);
  }
}

// Control bytes in what was typed are shown escaped in usage errors, in the -n lines and in
// the summary; only the page names on standard output are shown as they are.
TEST(ShownNamesTest, ControlBytesAreShownEscaped) {
  ScratchDirectory scratch;
  writeFile(scratch / "in.txt", numberedLines(70));
  const std::string folder = "p\x1b[31mq";
  fs::create_directory(scratch / folder);
  const std::string tryHelp = "Try 'splintra --help' for more information.\n";
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {"an extra operand",
       {"-p", "abc", "in.txt", "x\x1b[31mRED"},
       2,
       "",
       "splintra: extra operand $'x\\e[31mRED'\n" + tryHelp},
      {"a prefix",
       {"-p", "\x1bx", "in.txt"},
       2,
       "",
       "splintra: prefix $'\\eX' holds a character the prefix field does not take (a "
       "control character or a code above 126)\n" +
           tryHelp},
      {"a tag",
       {"-p", "abc", "-t", "\x1b[2J", "in.txt"},
       2,
       "",
       "splintra: tag $'\\e[2J' holds a control character\n" + tryHelp},
      {"an option",
       {"--\x1b[31mx", "-p", "abc", "in.txt"},
       2,
       "",
       "splintra: unrecognized option $'--\\e[31mx'\n" + tryHelp},
      {"a short option",
       {"-\x1b", "-p", "abc", "in.txt"},
       2,
       "",
       "splintra: invalid option -- $'\\e'\n" + tryHelp},
      {"-n with -C",
       {"-n", "-p", "abc", "-C", folder, "in.txt"},
       0,
       "write $'p\\e[31mq/ABC001.ASC': lines 1 to 59\n"
       "write $'p\\e[31mq/ABC002.ASC': lines 60 to 70\n",
       ""},
      {"the summary with -C",
       {"-p", "abc", "-C", folder, "in.txt"},
       0,
       folder + "/ABC001.ASC\n" + folder + "/ABC002.ASC\n",
       "in.txt: 70 lines in 2 page files, $'p\\e[31mq/ABC001.ASC' to $'p\\e[31mq/ABC002.ASC'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun r = runSplintra(scratch.path(), c.arguments);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << "a raw ESC on standard error";
  }
}

}  // namespace
}  // namespace splintra::cli
