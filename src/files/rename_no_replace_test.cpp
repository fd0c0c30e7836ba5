/*
 * Runs one sequence of renames through both functions, each in its own scratch directory. The
 * refused moves come first, and the contents are read back to show they changed neither file. The
 * moves that succeed build on each other: OLD goes into DIR before DIR itself is moved.
 */
#include "files/rename_no_replace.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "testing/file_helpers.h"
#include "testing/scratch_directory.h"

namespace splintra::files {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

// Both the rename the file system offers and the fallback for those that offer none.
TEST(RenameNoReplaceTest, MovesToAFreeNameAndRefusesATakenOne) {
  const struct {
    const char* label;
    int (*rename)(const std::string&, const std::string&);
  } ways[] = {{"no-replace rename", renameNoReplace}, {"link and unlink", renameByLink}};
  for (const auto& way : ways) {
    test::ScratchDirectory scratch;
    writeFile(scratch / "OLD", "old");
    writeFile(scratch / "TAKEN", "taken");
    fs::create_directory(scratch / "DIR");
    fs::create_directory(scratch / "DIR2");

    EXPECT_EQ(way.rename(scratch / "OLD", scratch / "TAKEN"), EEXIST) << way.label;
    // A plain rename would replace DIR2, as it is empty, so EEXIST must come from the no-replace
    // rule.
    EXPECT_EQ(way.rename(scratch / "DIR", scratch / "DIR2"), EEXIST) << way.label;
    EXPECT_EQ(way.rename(scratch / "DIR", scratch / "TAKEN"), EEXIST) << way.label;
    EXPECT_EQ(way.rename(scratch / "NONE", scratch / "NEW"), ENOENT) << way.label;
    EXPECT_EQ(readFile(scratch / "OLD"), "old");
    EXPECT_EQ(readFile(scratch / "TAKEN"), "taken");

    EXPECT_EQ(way.rename(scratch / "OLD", scratch / "DIR/NEW"), 0) << way.label;
    EXPECT_FALSE(fs::exists(scratch / "OLD"));
    EXPECT_EQ(readFile(scratch / "DIR/NEW"), "old");
    // A directory gets no hard link, so renameByLink takes its check and plain rename here.
    EXPECT_EQ(way.rename(scratch / "DIR", scratch / "MOVED"), 0) << way.label;
    EXPECT_EQ(readFile(scratch / "MOVED/NEW"), "old");
  }
}

}  // namespace
}  // namespace splintra::files
