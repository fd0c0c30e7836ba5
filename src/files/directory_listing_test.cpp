#include "files/directory_listing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>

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
// padding bytes then hold what the read before left there).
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
  std::multiset<std::string> listed;
  DirectoryEntries::Entry entry;
  while (listing.next(entry)) {
    // The name ends at its NUL, for calls that take it as a C string.
    EXPECT_EQ(entry.name.data()[entry.name.size()], '\0');
    EXPECT_EQ(entry.type, entry.name == "." || entry.name == ".." ? DT_DIR : DT_REG) << entry.name;
    listed.insert(std::string(entry.name));
  }
  EXPECT_EQ(listing.error(), 0);
  EXPECT_FALSE(listing.next(entry));  // and stays at its end
  EXPECT_EQ(listed, namesByReaddir(folder.path()));
  EXPECT_GT(listed.size(), 3000u);
}

TEST(DirectoryEntries, TellsTheErrorOfAListingThatCannotBeRead) {
  DirectoryEntries listing(-1);
  DirectoryEntries::Entry entry;
  EXPECT_FALSE(listing.next(entry));
  EXPECT_EQ(listing.error(), EBADF);
}

}  // namespace
}  // namespace splintra::files
