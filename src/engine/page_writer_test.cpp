/*
 * Pages and headers are written to real files in a scratch directory and read back, so the checks
 * compare exact bytes, line ends included. The rounding of the tag's column is tested on its own
 * first, and the header cases then build on those columns. The last two tests run writePage as a
 * whole, once to the end and once against a file it may not replace, and also look at the progress
 * events.
 */
#include "engine/page_writer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "files/fatal_error.h"
#include "testing/engine_fixtures.h"
#include "testing/file_helpers.h"
#include "testing/page_model.h"
#include "testing/scratch_directory.h"

namespace splintra::engine {
namespace {

using reference::pageBytes;
using test::readFile;
using test::RecordingProgress;
using ScratchDirectory = test::EnteredScratchDirectory;

std::string blanks(int n) {
  return std::string(static_cast<std::size_t>(n), ' ');
}

std::string headerOf(std::string_view tag, int page) {
  ScratchDirectory dir;
  auto out = files::TextOutput::create("H.ASC");
  // Output is buffered, so the file must be closed before it is read back.
  writePageHeader(out, tag, page);
  out.close();
  return readFile("H.ASC");
}

TEST(HeaderColumn, RoundsTheHalfToTheEvenNeighbour) {
  // Tag lengths 0 to 30.
  const int expected[] = {40, 40, 39, 38, 38, 38, 37, 36, 36, 36, 35, 34, 34, 34, 33, 32,
                          32, 32, 31, 30, 30, 30, 29, 28, 28, 28, 27, 26, 26, 26, 25};
  // Length 7 gives 36.5, which goes down to the even 36; length 9 gives 35.5, which goes up to 36
  // as well, so lengths 7, 8 and 9 share a column.
  for (int length = 0; length <= 30; ++length) {
    EXPECT_EQ(headerColumn(length), expected[length]) << "length " << length;
  }
}

TEST(WritePageHeader, CentresTheTagAndPutsTheLabelAtColumn70) {
  struct Case {
    std::string tag;
    int page;
    int before;   // blanks before the tag
    // This is 70 less the column after the tag: Quarterly starts in column 36 and ends in 44, so
    // 25 blanks fill columns 45 to 69.
    int between;  // blanks between tag and label
  };
  const Case cases[] = {
      {"", 1, 39, 30},
      {"Q", 1, 39, 29},
      {"Abc", 1, 37, 29},
      {"ABCDE", 3, 37, 27},
      {"Quarter", 4, 35, 27},
      {"Quarterly", 9, 35, 25},
      {std::string(29, 'n'), 10, 25, 15},
      {"Thirty characters of tag text!", 66, 24, 15},
  };
  for (const auto& c : cases) {
    const std::string line = c.tag.empty() ? blanks(69) + "Page " + std::to_string(c.page)
                                           : blanks(c.before) + c.tag + blanks(c.between) +
                                                 "Page " + std::to_string(c.page);
    EXPECT_EQ(headerOf(c.tag, c.page), "\r\n" + line + "\r\n\r\n") << "tag '" << c.tag << "'";
  }
}

// The next free column decides. After 60 characters it is 70, so neither blanks nor a line end are
// added; after 62 it is 71, already past the label's column, so a line end comes first.
TEST(WritePageHeader, ATagReachingColumn70PutsTheLabelOnALineOfItsOwn) {
  // 60 characters from column 10 end in column 69: the label follows directly.
  EXPECT_EQ(headerOf(std::string(60, 't'), 2),
            "\r\n" + blanks(9) + std::string(60, 't') + "Page 2\r\n\r\n");
  // 62 characters from column 9 end in column 70.
  EXPECT_EQ(headerOf(std::string(62, 't'), 2),
            "\r\n" + blanks(8) + std::string(62, 't') + "\r\n" + blanks(69) + "Page 2\r\n\r\n");
}

TEST(WritePage, WritesHeaderBodyAndTrailerAndEmptiesTheSlots) {
  ScratchDirectory dir;
  test::writeFile("ABC002.ASC", "an earlier page that is much longer than the new one\r\n");
  LineStore store(10);
  // Slots 4 and 8 lie just outside the page and must survive, which catches a range that is off by
  // one at either end.
  store.set(4, "before the page");
  store.set(5, "first");
  store.set(6, "");
  store.set(7, "with\nLF");
  store.set(8, "after the page");

  struct SeesTheFile : RecordingProgress {
    void pageFileStarted(std::string_view name) override {
      // The check is made during the call, because once writePage has returned the file exists
      // whenever it was reported.
      existed = std::filesystem::exists(std::string(name));
      RecordingProgress::pageFileStarted(name);
    }
    bool existed = false;
  } progress;
  writePage(SplitJob{"IN.TXT", "ABC", "Tag"}, 2, store, 5, 7, progress);

  EXPECT_EQ(readFile("ABC002.ASC"),
            pageBytes(blanks(37) + "Tag" + blanks(29) + "Page 2", {"first", "", "with\nLF"}));
  EXPECT_EQ(progress.events, std::vector<std::string>{"pageFileStarted ABC002.ASC"});
  EXPECT_TRUE(progress.existed);
  for (LineNumber n = 5; n <= 7; ++n) EXPECT_TRUE(store.isEmpty(n)) << "slot " << n;
  EXPECT_EQ(store.text(4), "before the page");
  EXPECT_EQ(store.text(8), "after the page");
}

TEST(WritePage, AReadOnlyPageFileIsPermissionDenied) {
  ScratchDirectory dir;
  test::writeFile("ABC001.ASC", "kept");
  std::filesystem::permissions("ABC001.ASC", std::filesystem::perms::owner_read);
  LineStore store(60);
  RecordingProgress progress;
  try {
    writePage(SplitJob{"IN.TXT", "ABC", ""}, 1, store, 1, 59, progress);
    FAIL() << "a read-only page file was replaced";
  } catch (const files::FatalError& e) {
    EXPECT_EQ(e.failure(), process::Failure::PermissionDenied);
    EXPECT_EQ(e.fileName(), "ABC001.ASC");
  }
  EXPECT_EQ(readFile("ABC001.ASC"), "kept");
  // The event is reported after the file is created, so an empty list shows that the failure came
  // before that point.
  EXPECT_TRUE(progress.events.empty());
}

}  // namespace
}  // namespace splintra::engine
