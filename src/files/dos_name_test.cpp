#include "files/dos_name.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "files/directory_listing.h"
#include "files/file_services.h"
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

TEST(DosNameTest, AListingSessionSeesEveryChangeAndTheCurrentDirectory) {
  test::ScratchDirectory first, second;
  test::CurrentDirectoryGuard inFirst(first.path());
  const int descriptors = openDescriptors();
  {
    const DirectoryListingSession session;
    const auto leafOf = [](const char* name) {
      const ResolvedName resolved = resolveDosName(name);
      return resolved.leafFound ? resolved.leaf : std::string("(none)");
    };
    EXPECT_EQ(leafOf("ABC001.ASC"), "(none)");
    // Entries made, removed and renamed after a listing are seen by the next lookup.
    test::writeFile("abc001.asc", "");
    EXPECT_EQ(leafOf("ABC001.ASC"), "abc001.asc");
    std::filesystem::rename("abc001.asc", "Abc001.Asc");
    EXPECT_EQ(leafOf("ABC001.ASC"), "Abc001.Asc");
    std::filesystem::remove("Abc001.Asc");
    EXPECT_EQ(leafOf("ABC001.ASC"), "(none)");

    // A new current directory is listed, not the one listed before.
    test::writeFile(second / "abc002.asc", "");
    test::writeFile("ABC002.asc", "");
    {
      test::CurrentDirectoryGuard inSecond(second.path());
      EXPECT_EQ(leafOf("ABC002.ASC"), "abc002.asc");
    }
    EXPECT_EQ(leafOf("ABC002.ASC"), "ABC002.asc");
    // Another directory named by the path is listed too.
    EXPECT_EQ(resolveDosName(second / "ABC002.ASC").leaf, "abc002.asc");
    EXPECT_EQ(leafOf("ABC002.ASC"), "ABC002.asc");
  }
  EXPECT_EQ(openDescriptors(), descriptors) << "a listing left open after the session";
}

// A pass creates its pages in one folder: however many pages and unrelated entries, the
// folder is listed once, and a page whose name an entry holds in another case still
// replaces that entry. What the process changes itself (create, delete, rename) needs no
// new listing; a change made by another program does.
TEST(DosNameTest, CreatingManyFilesInAFolderListsItOnce) {
  test::ScratchDirectory scratch;
  test::CurrentDirectoryGuard inScratch(scratch.path());
  for (int n = 0; n < 300; ++n) test::writeFile("UNREL" + std::to_string(n) + ".DAT", "");
  test::writeFile("abc050.asc", "old");
  const auto pageName = [](int page) {
    std::string digits = std::to_string(page);
    return "ABC" + std::string(3 - digits.size(), '0') + digits + ".ASC";
  };

  const std::uint64_t before = directoryListingsOpened();
  for (int page = 1; page <= 120; ++page) {
    auto out = TextOutput::create(pageName(page));
    out.write("page");
    out.close();
  }
  EXPECT_EQ(renameFile("ABC001.ASC", "ABC900.ASC"), kSuccess);
  EXPECT_EQ(renameFile("abc002.asc", "abc900.asc"), kAccessDenied);  // taken in any case
  EXPECT_EQ(deleteFile("abc003.asc"), kSuccess);
  EXPECT_FALSE(fileExists("abc003.asc"));
  EXPECT_TRUE(fileExists("abc900.asc"));
  EXPECT_EQ(directoryListingsOpened() - before, 1u);

  // Another program's change is seen at once, at the cost of a listing.
  test::writeFile("xyz.dat", "");
  EXPECT_EQ(resolveDosName("XYZ.DAT").leaf, "xyz.dat");
  EXPECT_EQ(directoryListingsOpened() - before, 2u);
  // A wildcard scan's listing serves the lookups after it.
  (void)matchingNames("*.ASC");
  EXPECT_EQ(resolveDosName("abc050.asc").leaf, "ABC050.ASC");
  EXPECT_EQ(directoryListingsOpened() - before, 3u);
  EXPECT_EQ(test::readFile("ABC050.ASC"), "page");
  EXPECT_FALSE(test::isRegularFile("abc050.asc"));
}

}  // namespace
}  // namespace splintra::files
