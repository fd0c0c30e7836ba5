// The command line's rules for the set of page files already in its folder, for finding
// its input and for its folder's lock, run as a process.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "testing/commands.h"
#include "testing/engine_fixtures.h"
#include "testing/file_helpers.h"
#include "testing/program_runs.h"
#include "testing/scratch_directory.h"

namespace splintra::cli {
namespace {

using namespace splintra::test;

using Names = std::vector<std::string>;

class SetRulesTest : public ::testing::Test {
 protected:
  ProgramRun job(std::vector<std::string> arguments, std::string input = "") {
    return runSplintra(scratch.path(), std::move(arguments), std::move(input));
  }
  ScratchDirectory scratch;
};

// What a set member makes a job without --yes say: up to five names, sorted, then a count.
TEST_F(SetRulesTest, AnyMemberStopsAJobWithoutYes) {
  struct Case {
    Names members;
    const char* prefix;
    const char* message;
  };
  const Case cases[] = {
      {{"ABC001.ASC", "ABOUT.ASC", "abc068.asc"},
       "abc",
       "ABC<number>.ASC matches 2 files (ABC001.ASC, abc068.asc); --yes deletes them first"},
      {{"ABC002.ASC"},
       "abc",
       "ABC<number>.ASC matches 1 file (ABC002.ASC); --yes deletes it first"},
      {{"k001.asc", "key.asc"},
       "k",
       "K<number>.ASC matches 1 file (k001.asc); --yes deletes it first"},
      {{"S001.ASC", "S002.ASC", "S003.ASC", "S004.ASC", "S005.ASC", "S006.ASC", "SX.ASC"},
       "s",
       "S<number>.ASC matches 6 files (S001.ASC, S002.ASC, S003.ASC, S004.ASC, S005.ASC and 1 "
       "more); --yes deletes them first"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(scratch.path());
    std::filesystem::create_directory(scratch.path());
    writeFile(scratch / "IN.TXT", crlfLines(10));
    for (const auto& name : c.members) writeFile(scratch / name, "old\r\n");
    const Names before = sortedEntriesOf(scratch.path());
    const ProgramRun r = job({"-p", c.prefix, "IN.TXT"});
    EXPECT_EQ(r.status, 3) << c.message;
    EXPECT_EQ(r.err, "splintra: " + std::string(c.message) + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(sortedEntriesOf(scratch.path()), before);
  }
}

// --yes deletes every member, each named unless -q, and the pages are 1 to N whatever the
// set held; files of the set that do not hold the prefix's pages go too, and are named.
TEST_F(SetRulesTest, YesSaysWhatItDeletes) {
  for (const bool quiet : {false, true}) {
    writeFile(scratch / "IN.TXT", crlfLines(70));
    writeFile(scratch / "SEQ2001.ASC", "another prefix's page\r\n");
    writeFile(scratch / "seq001.asc", "old\r\n");
    writeFile(scratch / "SEQ068.ASC", "left behind\r\n");
    writeFile(scratch / "SEQ.TXT", "not of the set\r\n");
    Names arguments = {"-y", "-p", "seq", "IN.TXT"};
    if (quiet) arguments.insert(arguments.begin(), "-q");
    const ProgramRun r = job(arguments);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "SEQ001.ASC\nSEQ002.ASC\n");
    EXPECT_EQ(r.err, quiet ? ""
                           : "splintra: deleted SEQ068.ASC\nsplintra: deleted SEQ2001.ASC\n"
                             "splintra: deleted seq001.asc\n"
                             "IN.TXT: 70 lines in 2 page files, SEQ001.ASC to SEQ002.ASC\n");
    EXPECT_EQ(sortedEntriesOf(scratch.path()),
              (Names{"IN.TXT", "SEQ.TXT", "SEQ001.ASC", "SEQ002.ASC"}));
    EXPECT_NE(readFile(scratch / "SEQ002.ASC").find("Page 2\r\n"), std::string::npos);
    for (const auto& name : sortedEntriesOf(scratch.path()))
      std::filesystem::remove(scratch / name);
  }
}

// The dry run gives the real run's status, messages and names in every state of the folder:
// each state run both ways, with and without --yes. A real run that fails changes nothing;
// one that succeeds deletes what the dry run named, writes pages 1 to N and leaves every
// other file as it was. The set is the prefix's own numbered names, of any width and case.
TEST_F(SetRulesTest, TheDryRunForetellsTheRealRunInEveryFolderState) {
  struct State {
    const char* name;
    std::function<void(const std::string& folder)> make;
    int status;  // without --yes
    int statusWithYes;
    const char* message;         // without --yes (its first line)
    const char* messageWithYes;  // with it
    const char* prefix = "p";
  };
  const auto plain = [](std::vector<const char*> names, mode_t mode = 0644) {
    return [=](const std::string& folder) {
      for (const char* name : names) {
        writeFile(folder + "/" + name, "old\r\n");
        ::chmod((folder + "/" + name).c_str(), mode);
      }
    };
  };
  const State states[] = {
      {"no set", [](const std::string&) {}, 0, 0, "", ""},
      {"leftovers", plain({"P002.ASC", "P007.ASC"}), 3, 0,
       "splintra: P<number>.ASC matches 2 files (P002.ASC, P007.ASC); --yes deletes them first\n",
       ""},
      {"an earlier set of width 3", plain({"P001.ASC", "P002.ASC", "P003.ASC", "P004.ASC"}), 3, 0,
       "splintra: P<number>.ASC matches 4 files (P001.ASC, P002.ASC, P003.ASC, P004.ASC); --yes "
       "deletes them first\n",
       ""},
      {"an earlier set of width 4", plain({"P0001.ASC", "P0002.ASC", "P1739.ASC"}), 3, 0,
       "splintra: P<number>.ASC matches 3 files (P0001.ASC, P0002.ASC, P1739.ASC); --yes deletes "
       "them first\n",
       ""},
      {"a member in lower case", plain({"p002.asc"}), 3, 0,
       "splintra: P<number>.ASC matches 1 file (p002.asc); --yes deletes it first\n", ""},
      {"ABOUT.ASC and AB001.ASC beside the prefix A", plain({"ABOUT.ASC", "AB001.ASC"}), 0, 0, "",
       "", "a"},
      {"page 1 of the prefix A1 beside the prefix A", plain({"A1001.ASC", "AX001.ASC"}), 3, 0,
       "splintra: A<number>.ASC matches 1 file (A1001.ASC); --yes deletes it first\n", "", "a"},
      {"files that only start like the set", plain({"P.ASC", "P01.TXT", "P1X.ASC", "P001.ASC.BAK"}),
       0, 0, "", ""},
      {"read-only member", plain({"P001.ASC"}, 0444), 3, 1,
       "splintra: P<number>.ASC matches 1 file (P001.ASC); --yes deletes it first\n",
       "splintra: cannot delete P001.ASC: the file is read-only\n"},
      {"read-only leftover temporary page", plain({"P068.ASC"}, 0444), 3, 1,
       "splintra: P<number>.ASC matches 1 file (P068.ASC); --yes deletes it first\n",
       "splintra: cannot delete P068.ASC: the file is read-only\n"},
      {"a folder holds a page name",
       [](const std::string& folder) { std::filesystem::create_directory(folder + "/p003.asc"); },
       1, 1, "splintra: p003.asc is a folder, and the job writes a page file of that name\n",
       "splintra: p003.asc is a folder, and the job writes a page file of that name\n"},
      {"a FIFO holds a page name",
       [](const std::string& folder) { ::mkfifo((folder + "/P004.ASC").c_str(), 0666); }, 1, 1,
       "splintra: P004.ASC is not a plain file, and the job writes a page file of that name\n",
       "splintra: P004.ASC is not a plain file, and the job writes a page file of that name\n"},
      {"a dangling link holds a page name",
       [](const std::string& folder) {
         std::filesystem::create_symlink("nowhere", folder + "/P001.ASC");
       },
       1, 1,
       "splintra: P001.ASC is a link that leads nowhere, and the job writes a page file of that "
       "name\n",
       "splintra: P001.ASC is a link that leads nowhere, and the job writes a page file of that "
       "name\n"},
      {"a folder beyond the job's pages",
       [](const std::string& folder) { std::filesystem::create_directory(folder + "/P005.ASC"); },
       0, 0, "", ""},
      {"a FIFO under the old temporary page's name",
       [](const std::string& folder) { ::mkfifo((folder + "/P068.ASC").c_str(), 0666); }, 0, 0, "",
       ""},
      {"a folder of another width",
       [](const std::string& folder) { std::filesystem::create_directory(folder + "/P0001.ASC"); },
       0, 0, "", ""},
  };
  for (const State& state : states) {
    for (const bool yes : {false, true}) {
      std::filesystem::remove_all(scratch.path());
      std::filesystem::create_directory(scratch.path());
      writeFile(scratch / "REPORT.TXT", crlfLines(200));
      state.make(scratch.path());
      const Names before = sortedEntriesOf(scratch.path());
      Names arguments = {"-p", state.prefix, "REPORT.TXT"};
      if (yes) arguments.insert(arguments.begin(), "-y");
      const std::string shown = std::string(state.name) + (yes ? ", --yes" : "");

      Names dryArguments = arguments;
      dryArguments.insert(dryArguments.begin(), "-n");
      const ProgramRun dry = job(dryArguments);
      EXPECT_EQ(sortedEntriesOf(scratch.path()), before) << shown;
      const ProgramRun real = job(arguments);

      const int status = yes ? state.statusWithYes : state.status;
      EXPECT_EQ(dry.status, status) << shown;
      EXPECT_EQ(real.status, status) << shown;
      const std::string message = yes ? state.messageWithYes : state.message;
      if (status != 0) {
        EXPECT_EQ(dry.err, message) << shown;
        EXPECT_EQ(real.err, message) << shown;
        EXPECT_EQ(real.out, "") << shown;
        EXPECT_EQ(sortedEntriesOf(scratch.path()), before) << shown;
        continue;
      }
      // The names the dry run would delete are those the real run deletes; those it would
      // write, the real run writes, in page order, as pages 1 to N.
      std::string deleted;
      std::string written;
      Names after = before;
      std::size_t at = 0;
      while (at < dry.out.size()) {
        const std::string line = dry.out.substr(at, dry.out.find('\n', at) - at);
        at += line.size() + 1;
        if (line.rfind("delete ", 0) == 0) {
          deleted += "splintra: deleted " + line.substr(7) + "\n";
          after.erase(std::find(after.begin(), after.end(), line.substr(7)));
        }
        if (line.rfind("write ", 0) == 0) {
          written += line.substr(6, line.find(':') - 6) + "\n";
          after.push_back(line.substr(6, line.find(':') - 6));
        }
      }
      std::sort(after.begin(), after.end());
      const std::string p = state.prefix[0] == 'a' ? "A" : "P";
      EXPECT_EQ(real.out, written) << shown;
      EXPECT_EQ(real.out, p + "001.ASC\n" + p + "002.ASC\n" + p + "003.ASC\n" + p + "004.ASC\n")
          << shown;
      EXPECT_EQ(real.err.substr(0, deleted.size()), deleted) << shown;
      EXPECT_EQ(dry.out.substr(dry.out.find("write ")),
                "write " + p + "001.ASC: lines 1 to 59\nwrite " + p +
                    "002.ASC: lines 60 to 119\nwrite " + p + "003.ASC: lines 120 to 179\nwrite " +
                    p + "004.ASC: lines 180 to 200\n")
          << shown;
      EXPECT_EQ(sortedEntriesOf(scratch.path()), after) << shown;
      for (const std::string& name : before) {
        if (name.rfind(p, 0) == 0 && std::find(after.begin(), after.end(), name) != after.end() &&
            written.find(name + "\n") == std::string::npos &&
            std::filesystem::is_regular_file(scratch / name)) {
          EXPECT_EQ(readFile(scratch / name), "old\r\n") << shown << ": " << name;
        }
      }
    }
  }
}

// Without an exact match, FILE is the single name that matches it without regard to case;
// two or more are refused, all named.
TEST_F(SetRulesTest, TheInputIsFoundByItsExactNameOrASingleMatchIgnoringCase) {
  struct Case {
    Names files;
    const char* typed;
    int status;
    const char* err;
  };
  const Case cases[] = {
      {{"NOTES.TXT", "notes.TXT"},
       "Notes.Txt",
       1,
       "splintra: Notes.Txt: more than one file matches without regard to case: NOTES.TXT, "
       "notes.TXT\n"},
      {{"NOTES.TXT", "notes.TXT"}, "notes.TXT", 0, "notes.TXT: 2 lines in 1 page file, N001.ASC\n"},
      {{"NOTES.TXT"}, "Notes.Txt", 0, "NOTES.TXT: 2 lines in 1 page file, N001.ASC\n"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(scratch.path());
    std::filesystem::create_directory(scratch.path());
    for (const auto& name : c.files) writeFile(scratch / name, crlfLines(2));
    const ProgramRun r = job({"-p", "n", c.typed});
    EXPECT_EQ(r.status, c.status) << c.typed;
    EXPECT_EQ(r.err, c.err) << c.typed;
  }
}

// A job reading a slow pipe does not hold its folder: another job with another prefix runs
// meanwhile, without waiting. The first job's pages come once its input has ended.
TEST_F(SetRulesTest, AJobHoldsTheFolderOnlyOnceItsStandardInputHasEnded) {
  writeFile(scratch / "IN.TXT", crlfLines(70));
  const std::string fifo = scratch / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  ScratchDirectory streams;
  ProgramLaunch slow;
  slow.program = programPath();
  slow.arguments = {"-q", "-p", "s", "-"};
  slow.directory = scratch.path();
  // Opening the FIFO for writing waits for the job to open it for reading.
  const pid_t reading = startProgram(slow, streams / "out", streams / "err", fifo);
  const int writer = ::open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  const std::string first = crlfLines(30);
  ASSERT_EQ(::write(writer, first.data(), first.size()), static_cast<ssize_t>(first.size()));

  const ProgramRun other = job({"--no-wait", "-q", "-p", "o", "IN.TXT"});
  EXPECT_EQ(other.status, 0) << other.err;
  EXPECT_EQ(other.out, "O001.ASC\nO002.ASC\n");

  ::close(writer);
  EXPECT_EQ(programStatus(reading), 0) << readFile(streams / "err");
  EXPECT_EQ(readFile(streams / "out"), "S001.ASC\n");
}

}  // namespace
}  // namespace splintra::cli
