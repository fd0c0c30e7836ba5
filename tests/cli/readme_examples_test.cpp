// The README's command-line examples, run as they are written: each "$ " line of a marked
// block through sh in one scratch folder, and what they print (standard output and error
// together) compared with the block's other lines.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "testing/commands.h"
#include "testing/creation_watch.h"
#include "testing/file_helpers.h"
#include "testing/program_runs.h"
#include "testing/scratch_directory.h"

namespace splintra::cli {
namespace {

using namespace splintra::test;

struct Example {
  std::string name;
  std::vector<std::string> commands;
  std::string printed;
};

// The blocks between <!-- command-line example NAME --> and
// <!-- end of command-line example NAME -->.
std::vector<Example> examplesOf(const std::string& readme) {
  std::vector<Example> examples;
  const std::string open = "<!-- command-line example ";
  for (std::size_t at = readme.find(open); at != std::string::npos;
       at = readme.find(open, at + 1)) {
    Example example;
    const std::size_t nameEnd = readme.find(" -->", at);
    example.name = readme.substr(at + open.size(), nameEnd - at - open.size());
    const std::size_t end =
        readme.find("<!-- end of command-line example " + example.name + " -->", at);
    if (end == std::string::npos) break;
    const std::string block = readme.substr(nameEnd, end - nameEnd);
    std::size_t line = block.find("```console\n");
    if (line == std::string::npos) continue;
    line += 11;
    for (std::size_t next; (next = block.find('\n', line)) != std::string::npos; line = next + 1) {
      const std::string text = block.substr(line, next - line);
      if (text == "```") break;
      if (text.rfind("$ ", 0) == 0) {
        example.commands.push_back(text.substr(2));
      } else {
        example.printed += text + "\n";
      }
    }
    examples.push_back(example);
  }
  return examples;
}

TEST(ReadmeExamplesTest, EveryExamplePrintsWhatTheReadmeShows) {
  const char* source = SPLINTRA_TEST_SOURCE_DIR;
  const std::string program = programPath();
  const std::vector<Example> examples = examplesOf(readFile(std::string(source) + "/README.md"));
  ASSERT_EQ(examples.size(), 5u);

  ScratchDirectory folder;
  writeFile(folder / "REPORT.TXT", readFile(std::string(source) + "/samples/REPORT.TXT"));
  std::string notes;
  for (int i = 1; i <= 100; ++i) notes += "note " + std::to_string(i) + "\n";
  writeFile(folder / "notes.txt", notes);
  // lpr stands in for the printer: it keeps the names it was given.
  ScratchDirectory bin;
  writeFile(bin / "lpr", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$PRINTED\"\n");
  ::chmod((bin / "lpr").c_str(), 0755);
  const std::string programDir = program.substr(0, program.rfind('/'));

  for (const Example& example : examples) {
    std::string printed;
    for (const std::string& command : example.commands) {
      // sh reads the command from a file, so its quotes stay as written.
      writeFile(bin / "command.sh", command + "\n");
      const std::string run = "cd '" + folder.path() + "' && PATH='" + bin.path() + ":" +
                              programDir + ":'\"$PATH\" PRINTED='" + (folder / "printed") +
                              "' sh '" + (bin / "command.sh") + "' </dev/null >'" + (bin / "out") +
                              "' 2>&1";
      EXPECT_EQ(std::system(run.c_str()), 0) << example.name << ": " << command;
      printed += readFile(bin / "out");
    }
    EXPECT_EQ(printed, example.printed) << example.name;
  }
  EXPECT_EQ(readFile(folder / "printed"), "REP001.ASC\nREP002.ASC\nREP003.ASC\n");
  EXPECT_EQ(sortedEntriesOf(folder / "pages"),
            (std::vector<std::string>{"REP001.ASC", "REP002.ASC", "REP003.ASC"}));
}

}  // namespace
}  // namespace splintra::cli
