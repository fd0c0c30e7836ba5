#include "files/unique_fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace splintra::files {
namespace {

bool isOpen(int fd) {
  return ::fcntl(fd, F_GETFD) != -1;
}

// Two open descriptors (the ends of a pipe), not owned by anybody yet.
struct Pair {
  int read = -1, write = -1;
  Pair() {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    read = fds[0];
    write = fds[1];
  }
};

TEST(UniqueFd, OwnerClosesOnceWhereverTheDescriptorGoes) {
  Pair p;
  {
    UniqueFd first(p.read);
    UniqueFd second(std::move(first));
    EXPECT_FALSE(first.valid());
    EXPECT_EQ(second.get(), p.read);
    EXPECT_TRUE(isOpen(p.read));

    // Assigning over an owner closes what it held.
    UniqueFd third(p.write);
    third = std::move(second);
    EXPECT_FALSE(isOpen(p.write));
    EXPECT_EQ(third.get(), p.read);
    EXPECT_TRUE(isOpen(p.read));
  }
  EXPECT_FALSE(isOpen(p.read));
}

TEST(UniqueFd, ReleaseHandsOnAndCloseReports) {
  Pair p;
  UniqueFd owner(p.read);
  const int taken = owner.release();
  EXPECT_EQ(taken, p.read);
  EXPECT_FALSE(owner);
  EXPECT_TRUE(isOpen(taken));
  EXPECT_EQ(owner.close(), 0);  // holds nothing: nothing to report

  owner.reset(taken);
  EXPECT_EQ(owner.close(), 0);
  EXPECT_FALSE(isOpen(taken));
  EXPECT_FALSE(owner.valid());

  UniqueFd writeEnd(p.write);
  const int number = writeEnd.get();
  EXPECT_EQ(writeEnd.close(), 0);
  UniqueFd stale(number);  // closed already: close() says so
  EXPECT_EQ(stale.close(), EBADF);
  EXPECT_FALSE(stale.valid());
}

}  // namespace
}  // namespace splintra::files
