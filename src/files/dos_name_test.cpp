#include "files/dos_name.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "files/directory_listing.h"
#include "files/file_services.h"
#include "files/folder_names.h"
#include "files/text_file.h"
#include "testing/file_helpers.h"
#include "testing/scratch_directory.h"

namespace splintra::files {
namespace {

TEST(DosNameTest, NamesAreCutAtNulAndTo79CharactersWithoutTrailingBlanks) {
  using namespace std::string_literals;
  const struct {
    std::string given;
    std::string cleaned;
  } cases[] = {
      {"ABC001.ASC", "ABC001.ASC"},
      {"ABC001.ASC  ", "ABC001.ASC"},
      {"  ABC.TXT", "  ABC.TXT"},  // only trailing blanks go
      {"ABC.TXT\0IGNORED"s, "ABC.TXT"},
      {"ABC \0X"s, "ABC"},
      {"\0ABC"s, ""},
      {"   ", ""},
      {std::string(79, 'A') + "B", std::string(79, 'A')},
      {std::string(78, 'A') + "  X", std::string(78, 'A')},  // cut first, then the blanks
  };
  for (const auto& c : cases) EXPECT_EQ(cleanDosName(c.given), c.cleaned) << c.given;
}

TEST(DosNameTest, ComponentsResolveExactlyFirstElseIgnoringCase) {
  test::ScratchDirectory scratch;
  test::CurrentDirectoryGuard inScratch(scratch.path());
  std::filesystem::create_directories("Docs/Old");
  test::writeFile("Docs/Old/a.txt", "");
  test::writeFile("Docs/Old/A.TXT", "");
  test::writeFile("Docs/Old/Mixed.Txt", "");

  const struct {
    const char* name;
    const char* path;
    bool found;
  } cases[] = {
      {"DOCS/OLD/A.TXT", "./Docs/Old/A.TXT", true},  // the exact entry wins
      {"docs\\old\\a.txt", "./Docs/Old/a.txt", true},
      {"C:DOCS\\OLD\\MIXED.TXT", "./Docs/Old/Mixed.Txt", true},
      {"D:\\", "/.", true},
      {"DOCS//OLD/./MIXED.TXT", "./Docs/Old/./Mixed.Txt", true},
      {"DOCS/OLD/NEW.TXT", "./Docs/Old/NEW.TXT", false},
      {"DOCS/", "./Docs/.", true},
  };
  for (const auto& c : cases) {
    const ResolvedName resolved = resolveDosName(c.name);
    EXPECT_EQ(resolved.directoryError, 0) << c.name;
    EXPECT_EQ(resolved.path(), c.path) << c.name;
    EXPECT_EQ(resolved.leafFound, c.found) << c.name;
  }
  EXPECT_EQ(resolveDosName("DOCS/OLD/NEW.TXT").requestedPath(), "./Docs/Old/NEW.TXT");
  EXPECT_EQ(resolveDosName("DOCS/OLD/new.txt").requestedPath(), "./Docs/Old/new.txt");
  EXPECT_EQ(resolveDosName("DOCS/NONE/A.TXT").directoryError, ENOENT);
  EXPECT_EQ(resolveDosName("DOCS/OLD/A.TXT/B").directoryError, ENOTDIR);
}

int openDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

// Within a session the first lookup's listing serves, following this process's own
// changes; a name another program made is found by the create that runs into it. Another
// directory is listed for itself. Outside a session, every change is seen, and so is a new
// current directory.
TEST(DosNameTest, AListingSessionServesItsListingAndOutsideOneEveryChangeIsSeen) {
  test::ScratchDirectory first, second;
  test::CurrentDirectoryGuard inFirst(first.path());
  const int descriptors = openDescriptors();
  const auto leafOf = [](const char* name, FolderNames* names = nullptr) {
    const ResolvedName resolved = resolveDosName(name, true, names);
    return resolved.leafFound ? resolved.leaf : std::string("(none)");
  };
  test::writeFile(second / "abc002.asc", "");
  test::writeFile("ABC002.asc", "");
  {
    FolderNames names;
    const DirectoryListingSession session(names);
    const std::uint64_t before = directoryListingsOpened();
    EXPECT_EQ(leafOf("ABC001.ASC", &names), "(none)");
    // The process's own creation, rename and deletion are followed without a listing.
    TextOutput::create("abc001.asc", kDefaultWriteBuffer, &names).close();
    EXPECT_EQ(leafOf("ABC001.ASC", &names), "abc001.asc");
    ASSERT_EQ(renameFile("ABC001.ASC", "Abc005.Asc", &names), process::FileOutcome::done());
    EXPECT_EQ(leafOf("ABC001.ASC", &names), "(none)");
    EXPECT_EQ(leafOf("abc005.asc", &names), "Abc005.Asc");
    ASSERT_EQ(deleteFile("ABC005.ASC", &names), process::FileOutcome::done());
    EXPECT_EQ(leafOf("ABC005.ASC", &names), "(none)");
    EXPECT_EQ(directoryListingsOpened() - before, 1u);
    // A file made under the very name by another program is replaced all the same.
    test::writeFile("ABC003.ASC", "old");
    auto page = TextOutput::create("ABC003.ASC", kDefaultWriteBuffer, &names);
    page.write("new");
    page.close();
    EXPECT_EQ(test::readFile("ABC003.ASC"), "new");
    // Another directory named by the path is listed, and then the first one again.
    EXPECT_EQ(resolveDosName(second / "ABC002.ASC", true, &names).leaf, "abc002.asc");
    EXPECT_EQ(leafOf("ABC002.ASC", &names), "ABC002.asc");
  }
  EXPECT_EQ(openDescriptors(), descriptors) << "a listing left open after the session";

  // Entries made, removed and renamed by another program are seen by the next lookup.
  test::writeFile("abc004.asc", "");
  EXPECT_EQ(leafOf("ABC004.ASC"), "abc004.asc");
  std::filesystem::rename("abc004.asc", "Abc004.Asc");
  EXPECT_EQ(leafOf("ABC004.ASC"), "Abc004.Asc");
  std::filesystem::remove("Abc004.Asc");
  EXPECT_EQ(leafOf("ABC004.ASC"), "(none)");
  // A new current directory is listed, not the one listed before.
  {
    test::CurrentDirectoryGuard inSecond(second.path());
    EXPECT_EQ(leafOf("ABC002.ASC"), "abc002.asc");
  }
  EXPECT_EQ(leafOf("ABC002.ASC"), "ABC002.asc");
}

// A pass creates its pages in one folder: however many pages and unrelated entries, the
// folder is listed once by the job's names, and a page whose name an entry holds in
// another case still replaces that entry. What the process changes itself (create, delete,
// rename) needs no new listing; a change made by another program does.
TEST(DosNameTest, CreatingManyFilesInAFolderListsItOnce) {
  test::ScratchDirectory scratch;
  test::CurrentDirectoryGuard inScratch(scratch.path());
  FolderNames jobNames;
  FolderNames* const names = &jobNames;
  for (int n = 0; n < 300; ++n) test::writeFile("UNREL" + std::to_string(n) + ".DAT", "");
  test::writeFile("abc050.asc", "old");
  const auto pageName = [](int page) {
    std::string digits = std::to_string(page);
    return "ABC" + std::string(3 - digits.size(), '0') + digits + ".ASC";
  };

  const std::uint64_t before = directoryListingsOpened();
  for (int page = 1; page <= 120; ++page) {
    auto out = TextOutput::create(pageName(page), kDefaultWriteBuffer, names);
    out.write("page");
    out.close();
  }
  EXPECT_EQ(renameFile("ABC001.ASC", "ABC900.ASC", names), process::FileOutcome::done());
  EXPECT_EQ(renameFile("abc002.asc", "abc900.asc", names),
            process::FileOutcome::ofErrno(EEXIST));  // taken in any case
  EXPECT_EQ(deleteFile("abc003.asc", names), process::FileOutcome::done());
  EXPECT_FALSE(fileExists("abc003.asc", names));
  EXPECT_TRUE(fileExists("abc900.asc", names));
  EXPECT_EQ(directoryListingsOpened() - before, 1u);

  // Another program's change is seen at once, at the cost of a listing.
  test::writeFile("xyz.dat", "");
  EXPECT_EQ(resolveDosName("XYZ.DAT", true, names).leaf, "xyz.dat");
  EXPECT_EQ(directoryListingsOpened() - before, 2u);
  // A wildcard scan's listing serves the lookups after it.
  (void)matchingNames("*.ASC", 0, names);
  EXPECT_EQ(resolveDosName("abc050.asc", true, names).leaf, "ABC050.ASC");
  EXPECT_EQ(directoryListingsOpened() - before, 3u);
  EXPECT_EQ(test::readFile("ABC050.ASC"), "page");
  EXPECT_FALSE(test::isRegularFile("abc050.asc"));
}

// Without a job's names nothing is kept: every lookup ignoring case lists its folder. Names
// given (a job's, or a pass's own) serve the lookups after their listing.
TEST(DosNameTest, NamesAreKeptOnlyWhereTheyAreGiven) {
  test::ScratchDirectory scratch;
  test::CurrentDirectoryGuard inScratch(scratch.path());
  test::writeFile("abc001.asc", "");
  const std::uint64_t before = directoryListingsOpened();
  const auto leafOf = [](const char* name, FolderNames* names) {
    return resolveDosName(name, true, names).leaf;
  };
  EXPECT_EQ(leafOf("ABC001.ASC", nullptr), "abc001.asc");
  EXPECT_EQ(leafOf("ABC001.ASC", nullptr), "abc001.asc");
  EXPECT_EQ(directoryListingsOpened() - before, 2u);
  {
    FolderNames pass;
    const DirectoryListingSession session(pass);
    EXPECT_EQ(leafOf("ABC001.ASC", &pass), "abc001.asc");
    EXPECT_EQ(leafOf("ABC001.ASC", &pass), "abc001.asc");
  }
  EXPECT_EQ(directoryListingsOpened() - before, 3u);
  FolderNames job;
  EXPECT_EQ(leafOf("ABC001.ASC", &job), "abc001.asc");
  EXPECT_EQ(leafOf("ABC001.ASC", &job), "abc001.asc");
  EXPECT_EQ(directoryListingsOpened() - before, 4u);
}

}  // namespace
}  // namespace splintra::files
