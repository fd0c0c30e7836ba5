/*
 * Runs the existence check and the deletion of an output set against real files in a scratch
 * folder. Each helper lists the set afresh, so a test can change the folder between calls.
 * Expected reports are read from the folder before the deletion and compared with the events that
 * RecordingProgress gathered, which checks order as well as text.
 */
#include "engine/output_set.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "files/folder_names.h"
#include "testing/engine_fixtures.h"
#include "testing/file_helpers.h"
#include "testing/scratch_directory.h"

namespace splintra::engine {
namespace {

using test::entriesOf;
using test::RecordingProgress;
using ScratchDirectory = test::EnteredScratchDirectory;
using test::writeFile;
using Lines = std::vector<std::string>;

// The set of prefix listed in names of its own, and what is asked of it.
bool setExists(const std::string& prefix) {
  // The listing and the question share one FolderNames, as outputSetExists looks names up where
  // the set was listed.
  files::FolderNames names;
  return outputSetExists(PageSet::list(prefix, names), names);
}
void deleteSet(const std::string& prefix, SplitProgress& progress) {
  files::FolderNames names;
  deleteOutputSet(PageSet::list(prefix, names), progress, names);
}

// The reports deleteOutputSet should make for the given set: each name padded to 12
// characters, in the order the directory holds them now.
Lines expectedReports(const std::vector<std::string>& set) {
  Lines reports;
  // Walks the folder rather than the given set, because the order of the reports is the folder's.
  // It must therefore run before anything is deleted.
  for (const auto& name : entriesOf(".")) {
    if (std::find(set.begin(), set.end(), name) == set.end()) continue;
    // Names here may have at most 12 characters, or the subtraction wraps. "ABC001.ASC" has 10 and
    // gets two blanks; "ABCDE001.ASC" has 12 and gets none.
    reports.push_back("deletingFile " + name + std::string(12 - name.size(), ' '));
  }
  return reports;
}

TEST(OutputSet, ExistsOnlyWithItsFirstPage) {
  ScratchDirectory dir;
  EXPECT_FALSE(setExists("ABC"));
  writeFile("ABC002.ASC", "x");
  EXPECT_FALSE(setExists("ABC"));
  writeFile("ABC001.ASC", "x");
  EXPECT_TRUE(setExists("ABC"));
  // ABC001.ASC also begins with "AB", but the check asks for AB001.ASC exactly.
  EXPECT_FALSE(setExists("AB"));
}

TEST(OutputSet, DeletesEveryFileOfThePrefixInDirectoryOrder) {
  struct Case {
    std::string prefix;
    Lines set;
    Lines others;
  };
  // ABCDE.ASC and ABOUT.ASC go too, since this set asks for no digits after the prefix.
  const Case cases[] = {
      {"ABC", {"ABC001.ASC", "ABC002.ASC", "ABC068.ASC"}, {"ABCNOTES.TXT", "AB001.ASC"}},
      {"ABCDE", {"ABCDE001.ASC", "ABCDE.ASC"}, {"ABCD001.ASC", "ABCDE001.TXT"}},
      {"AB", {"AB001.ASC", "ABOUT.ASC"}, {"A001.ASC"}},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir;
    for (const auto& name : c.set) writeFile(name, "page");
    for (const auto& name : c.others) writeFile(name, "other");
    // A folder whose name fits the pattern must neither be deleted nor reported.
    std::filesystem::create_directory(c.prefix + "DIR.ASC");
    const Lines expected = expectedReports(c.set);

    RecordingProgress progress;
    deleteSet(c.prefix, progress);

    EXPECT_EQ(progress.events, expected) << c.prefix;
    for (const auto& name : c.set) EXPECT_FALSE(std::filesystem::exists(name)) << name;
    for (const auto& name : c.others) EXPECT_TRUE(std::filesystem::exists(name)) << name;
    EXPECT_TRUE(std::filesystem::is_directory(c.prefix + "DIR.ASC"));
  }
}

TEST(OutputSet, AFileThatCannotBeDeletedIsReportedAndStays) {
  ScratchDirectory dir;
  writeFile("ABC001.ASC", "read-only");
  writeFile("ABC002.ASC", "page");
  // On Linux the folder's permissions decide whether a file can be unlinked, so the test relies on
  // deleteFile itself leaving a read-only file alone.
  std::filesystem::permissions("ABC001.ASC", std::filesystem::perms::owner_read);
  const Lines expected = expectedReports({"ABC001.ASC", "ABC002.ASC"});
  RecordingProgress progress;
  deleteSet("ABC", progress);
  EXPECT_EQ(progress.events, expected);
  EXPECT_TRUE(std::filesystem::exists("ABC001.ASC"));
  EXPECT_FALSE(std::filesystem::exists("ABC002.ASC"));
}

TEST(OutputSet, AnEmptySetGivesNoReport) {
  ScratchDirectory dir;
  // Shares only "AB" with the prefix, so it must survive.
  writeFile("ABX001.ASC", "other");
  RecordingProgress progress;
  deleteSet("ABC", progress);
  EXPECT_TRUE(progress.events.empty());
  EXPECT_TRUE(std::filesystem::exists("ABX001.ASC"));
}

}  // namespace
}  // namespace splintra::engine
