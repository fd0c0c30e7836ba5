#include "files/directory_listing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>
#include <string_view>

#include "files/ascii_case.h"
#include "files/unique_fd.h"
#include "testing/scratch_directory.h"

namespace splintra::files {
namespace {

// Every name in the folder as readdir gives it, "." and ".." included.
std::multiset<std::string> namesByReaddir(const std::string& folder) {
  std::multiset<std::string> names;
  DirectoryListing dir(::opendir(folder.c_str()));
  EXPECT_NE(dir, nullptr);
  while (const dirent* entry = ::readdir(dir.get())) names.insert(entry->d_name);
  return names;
}

// Names of every length from 1 to 255, so that each record's padding takes each of its
// sizes, and enough of them that the listing takes many reads into the same buffer (whose
// padding bytes then hold what the read before left there). A second listing open at the
// same time, read in turns with the first at half its pace, reads into a buffer of its own.
TEST(DirectoryEntries, GivesEveryNameWhateverItsLengthAsReaddirDoes) {
  test::ScratchDirectory folder("listing");
  std::set<std::string> made;
  for (int copy = 0; copy < 12; ++copy) {
    for (std::size_t length = 1; length <= 255; ++length) {
      std::string name(length, static_cast<char>('a' + copy));
      if (length >= 4) name.replace(0, 4, std::to_string(1000 + length));
      if (name == "." || name == "..") continue;
      if (!made.insert(name).second) continue;
      const UniqueFd file(::open((folder / name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644));
      ASSERT_TRUE(file) << name;
    }
  }
  const UniqueFd fd(::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(fd);
  const std::uint64_t before = directoryListingsOpened();
  DirectoryEntries listing(fd.get());
  EXPECT_EQ(directoryListingsOpened(), before + 1);
  const UniqueFd secondFd(::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(secondFd);
  DirectoryEntries second(secondFd.get());
  std::multiset<std::string> listed;
  std::multiset<std::string> listedAlongside;
  DirectoryEntries::Entry entry;
  DirectoryEntries::Entry other;
  bool more = true;
  bool moreAlongside = true;
  for (int turn = 0; more || moreAlongside; ++turn) {
    if (more && (more = listing.next(entry))) {
      // The name ends at its NUL, for calls that take it as a C string.
      EXPECT_EQ(entry.name.data()[entry.name.size()], '\0');
      EXPECT_EQ(entry.type, entry.name == "." || entry.name == ".." ? DT_DIR : DT_REG)
          << entry.name;
      listed.insert(std::string(entry.name));
    }
    // The second goes at half the pace, so that the two read different stretches.
    if (turn % 2 == 0 && moreAlongside && (moreAlongside = second.next(other))) {
      listedAlongside.insert(std::string(other.name));
    }
  }
  EXPECT_EQ(listing.error(), 0);
  EXPECT_FALSE(listing.next(entry));  // and stays at its end
  EXPECT_EQ(listed, namesByReaddir(folder.path()));
  EXPECT_EQ(listedAlongside, listed);
  EXPECT_GT(listed.size(), 3000u);
}

// The prefix test reads a name where the listing holds it, byte by byte: letters match in
// either case, every other byte only as it is (so "[" is not "{", which differs from it by
// the bit a letter's case does), and a name shorter than the prefix never matches.
TEST(DirectoryEntries, GivesTheNamesThatBeginWithAPrefixInAnyLetterCase) {
  test::ScratchDirectory folder("prefixed");
  const char* const names[] = {"a",
                               "A",
                               "ab",
                               "AB",
                               "aB1",
                               "Ab.ASC",
                               "abc",
                               "ac",
                               "b",
                               "[x",
                               "{x",
                               "[X1",
                               "@b",
                               "`b",
                               "\xC1"
                               "b",
                               "\xE1"
                               "b",
                               "AB[",
                               "ab{",
                               "aa",
                               "ABABABABAB"};
  for (const char* name : names) {
    const UniqueFd file(::open((folder / name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644));
    ASSERT_TRUE(file) << name;
  }
  const std::multiset<std::string> all = namesByReaddir(folder.path());
  for (const std::string_view prefix :
       {"", "A", "ab", "AB[", "[x", "@", "\xC1", "ABABABABAB", "ABABABABABA", "Z"}) {
    std::multiset<std::string> expected;
    for (const std::string& name : all) {
      if (name.size() >= prefix.size() &&
          equalsIgnoringAsciiCase(std::string_view(name).substr(0, prefix.size()), prefix)) {
        expected.insert(name);
      }
    }
    const UniqueFd fd(::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(fd);
    DirectoryEntries listing(fd.get());
    const AsciiCasePrefix wanted(prefix);
    std::multiset<std::string> listed;
    DirectoryEntries::Entry entry;
    while (listing.nextBeginningWith(wanted, entry)) listed.insert(std::string(entry.name));
    EXPECT_EQ(listing.error(), 0);
    EXPECT_EQ(listed, expected) << "prefix '" << prefix << "'";
  }
  // No name holds a NUL: a prefix that does is taken by none.
  EXPECT_FALSE(AsciiCasePrefix(std::string_view("a\0", 2)).begins("a"));
  EXPECT_FALSE(AsciiCasePrefix(std::string_view("\0", 1)).begins("a"));
}

TEST(DirectoryEntries, TellsTheErrorOfAListingThatCannotBeRead) {
  DirectoryEntries listing(-1);
  DirectoryEntries::Entry entry;
  EXPECT_FALSE(listing.next(entry));
  EXPECT_EQ(listing.error(), EBADF);
}

}  // namespace
}  // namespace splintra::files
