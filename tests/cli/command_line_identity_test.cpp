// The command line writes the same page files as the screen program: each job of a table
// run both ways, the form with scripted keys in-process and the command line as a
// process, in two folders that start alike. Every page file must be byte-identical. CR LF
// text without a lone CR, NUL or Ctrl-Z reads alike under both line rules and runs with the
// command line's default; other text runs with --dos, the screen program's rules. (Where the
// folder holds members of the set that the screen program does not ask about, the command
// line stops instead: see its own tests.)

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testing/commands.h"
#include "testing/file_helpers.h"
#include "testing/scratch_directory.h"
#include "testing/screen_fixtures.h"
#include "ui/screen_flow.h"

namespace splintra::ui {
namespace {

using namespace splintra::test;

struct IdentityCase {
  const char* name;
  std::map<std::string, std::string> files;  // the folder at start
  std::string path;                          // as typed, in both forms
  std::string prefix;
  std::string tag;
  bool overwrite;    // an earlier set: Y in the form, --yes on the command line
  bool dos = false;  // --dos on the command line: the text is not plain CR LF text
};

void PrintTo(const IdentityCase& c, std::ostream* out) {
  *out << c.name;
}

std::map<std::string, std::string> pageFilesIn(const std::string& folder) {
  std::map<std::string, std::string> pages;
  for (const auto& name : entriesOf(folder)) {
    if (name.size() > 4 && name.substr(name.size() - 4) == ".ASC") {
      pages[name] = readFile(folder + "/" + name);
    }
  }
  return pages;
}

std::string lines(int count, const std::string& end = "\r\n") {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "Line " + std::to_string(i) + " of the input" + end;
  return text;
}

class CommandLineIdentityTest : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(CommandLineIdentityTest, PageFilesAreByteIdentical) {
  const IdentityCase& c = GetParam();
  const std::string program = programPath();
  ASSERT_FALSE(program.empty()) << "build/splintra not found (SPLINTRA_BUILD_DIR)";
  ScratchDirectory form;
  ScratchDirectory command;
  for (const auto& folder : {form.path(), command.path()}) {
    for (const auto& [name, text] : c.files) {
      std::filesystem::create_directories(std::filesystem::path(folder + "/" + name).parent_path());
      writeFile(folder + "/" + name, text);
    }
  }

  {
    FlowScript script;
    startFreshProgram(script);
    CurrentDirectoryGuard inForm(form.path());
    script.field(c.path).field(c.prefix);
    if (c.overwrite) script.type("y");
    script.field(c.tag).type("n");
    ScreenFlow flow;
    EXPECT_EQ(flow.run(), 0);
    EXPECT_EQ(script.remaining(), 0u);
    endFreshProgram();
  }

  std::string arguments = "-q -p " + shellQuoted(c.prefix) + " -t " + shellQuoted(c.tag) +
                          (c.overwrite ? " --yes " : " ") + (c.dos ? "--dos " : "") + "-- " +
                          shellQuoted(c.path);
  ASSERT_EQ(shell("cd " + shellQuoted(command.path()) + " && " + shellQuoted(program) + " " +
                  arguments + " </dev/null >/dev/null"),
            0)
      << arguments;

  const auto formPages = pageFilesIn(form.path());
  const auto commandPages = pageFilesIn(command.path());
  ASSERT_FALSE(formPages.empty());
  EXPECT_EQ(commandPages.size(), formPages.size());
  for (const auto& [name, text] : formPages) {
    const auto other = commandPages.find(name);
    ASSERT_NE(other, commandPages.end()) << name << " is missing";
    EXPECT_TRUE(other->second == text) << name << " differs";
  }
}

std::string mixedLineEnds() {
  std::string text = "first\r\nlone CR\rtwo CRs\r\r\nLF inside\nthe line\r\n";
  text += std::string("NUL\0bytes\0\r\n", 12);
  text += "LF CR\n\rstays\r\n";
  text += std::string(32767, 'w') + "\r\n";
  text += lines(200);
  text += "last line without CR";
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, CommandLineIdentityTest,
    ::testing::Values(
        IdentityCase{
            "Typical", {{"REPORT.TXT", lines(130)}}, "report.txt", "abc", "Quarterly", false},
        IdentityCase{"EmptyInputEmptyTag", {{"EMPTY.TXT", ""}}, "EMPTY.TXT", "E", "", false},
        IdentityCase{"MixedLineEnds",
                     {{"MIXED.TXT", mixedLineEnds() + "\x1A" + "after the end\r\n"}},
                     "mixed.txt",
                     "mx",
                     "~!@#$%^&*()_+{}|:<>? 012345678",
                     false,
                     true},
        IdentityCase{"LinuxTextUnderDosRules",
                     {{"NOTES.TXT", lines(130, "\n")}},
                     "notes.txt",
                     "lx",
                     "One long line",
                     false,
                     true},
        IdentityCase{"LinuxAndDosLinesUnderDosRules",
                     {{"BOTH.TXT", lines(100) + lines(40, "\n") + lines(70) + "\n\n\r\n"}},
                     "both.txt",
                     "b",
                     "Both",
                     false,
                     true},
        IdentityCase{"LargestInput", {{"BIG.TXT", lines(4019)}}, "big.txt", "BIG12", "Big", false},
        IdentityCase{"EarlierSetDeleted",
                     {{"REPORT.TXT", lines(250)},
                      {"ABC001.ASC", "old 1\r\n"},
                      {"ABC003.ASC", "old 3\r\n"},
                      {"ABC068.ASC", "left behind\r\n"},
                      {"ABOUT.ASC", "about\r\n"}},
                     "REPORT.TXT",
                     "abc",
                     "Again",
                     true},
        IdentityCase{
            "InASubfolder", {{"Docs/Notes.txt", lines(61)}}, "docs/NOTES.TXT", "n", "Sub", false}),
    [](const auto& job) { return std::string(job.param.name); });

}  // namespace
}  // namespace splintra::ui
