#include "files/dos_name.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

}  // namespace
}  // namespace splintra::files
