/*
 * Checks the summary line against a table of finished records, and the on-disk spelling of names
 * against a real folder and file made for the test.
 */
#include "engine/job_summary.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/file_helpers.h"
#include "testing/scratch_directory.h"

namespace splintra::engine {
namespace {

using test::CurrentDirectoryGuard;
using test::ScratchDirectory;
using test::writeFile;

TEST(JobSummaryTest, SummaryLines) {
  struct Case {
    JobRecord record;
    const char* line;
  };
  // The page count comes from the number of names recorded, not from the numbers in them: the last
  // row holds two names, so it reads "2 page files" although they run from 001 to 067.
  const Case cases[] = {
      {{"REPORT.TXT", 130, {"ABC001.ASC", "ABC002.ASC", "ABC003.ASC"}},
       "REPORT.TXT: 130 lines in 3 page files, ABC001.ASC to ABC003.ASC"},
      {{"notes.txt", 1, {"N001.ASC"}}, "notes.txt: 1 line in 1 page file, N001.ASC"},
      {{"empty", 0, {"E001.ASC"}}, "empty: 0 lines in 1 page file, E001.ASC"},
      // A name that would break the line or reach the terminal as a sequence is quoted.
      {{"a\nb.txt", 2, {"A001.ASC"}}, "$'a\\nb.txt': 2 lines in 1 page file, A001.ASC"},
      {{"BIG.TXT", 4019, {"BIG001.ASC", "BIG067.ASC"}},
       "BIG.TXT: 4,019 lines in 2 page files, BIG001.ASC to BIG067.ASC"},
  };
  for (const Case& c : cases) EXPECT_EQ(summaryLine(c.record), c.line);
}

TEST(JobSummaryTest, NamesAreShownAsTheyAreOnDisk) {
  ScratchDirectory scratch;
  // The names below are relative, so the scratch folder has to be the current one; declared after
  // it, the guard is destroyed first.
  CurrentDirectoryGuard inScratch(scratch.path());
  std::filesystem::create_directory(scratch / "Docs");
  writeFile(scratch / "Docs/notes.txt", "x\r\n");
  EXPECT_EQ(nameOnDisk("DOCS/NOTES.TXT"), "Docs/notes.txt");
  // The drive is dropped and the backslash separates folders, so this finds the same file as the
  // name before.
  EXPECT_EQ(nameOnDisk("C:DOCS\\NOTES.TXT"), "Docs/notes.txt");
  EXPECT_EQ(nameOnDisk("./DOCS/NOTES.TXT"), "./Docs/notes.txt");
  EXPECT_EQ(nameOnDisk("MISSING.TXT"), "MISSING.TXT");
}

}  // namespace
}  // namespace splintra::engine
