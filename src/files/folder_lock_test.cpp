/*
 * Checks FolderLock against real second processes made with fork. One helper reports what a child
 * gets from a single attempt; the other leaves a child holding the lock and uses a pipe to tell
 * the parent when it is taken. The tests then release the lock, kill its holder or wait for it.
 */
#include "files/folder_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <memory>

#include "testing/scratch_directory.h"

namespace splintra::files {
namespace {

using test::ScratchDirectory;

// What a second process gets when it tries the folder without waiting.
FolderLock::Result tryInChild(const std::string& folder) {
  // The child inherits the parent's descriptors, but its own open of the folder is separate, so
  // flock still conflicts with a lock the parent holds.
  const pid_t child = ::fork();
  if (child == 0) {
    FolderLock lock;
    ::_exit(static_cast<int>(lock.tryLock(folder)));
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // The exit status carries the enumerator's number: Locked is 0, Busy 1, Failed 2.
  return static_cast<FolderLock::Result>(WEXITSTATUS(status));
}

// Starts a process that takes the folder's lock, then holds it for `holdMs` milliseconds
// (or until it is killed, for a negative value); returns once the lock is taken.
pid_t startHolder(const std::string& folder, int holdMs) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t holder = ::fork();
  if (holder == 0) {
    FolderLock lock;
    // A byte is sent on failure too, because the parent's read blocks until one arrives.
    const char c = lock.tryLock(folder) == FolderLock::Result::Locked ? 'y' : 'n';
    (void)!::write(ready[1], &c, 1);
    if (holdMs < 0) ::pause();
    ::usleep(static_cast<useconds_t>(holdMs) * 1000);
    ::_exit(0);
  }
  char c = 0;
  const bool taken = ::read(ready[0], &c, 1) == 1 && c == 'y';
  ::close(ready[0]);
  ::close(ready[1]);
  return taken ? holder : -1;
}

TEST(FolderLockTest, OneHolderPerFolderAndNoFileAdded) {
  ScratchDirectory folder;
  ScratchDirectory other;
  FolderLock lock;
  ASSERT_EQ(lock.tryLock(folder.path()), FolderLock::Result::Locked);
  EXPECT_EQ(tryInChild(folder.path()), FolderLock::Result::Busy);
  EXPECT_EQ(tryInChild(other.path()), FolderLock::Result::Locked);
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
  // The children above inherited copies of this descriptor, but they have been waited for, so
  // releasing it here frees the lock.
  lock.release();
  EXPECT_EQ(tryInChild(folder.path()), FolderLock::Result::Locked);
}

TEST(FolderLockTest, AKilledHolderLeavesNoLock) {
  ScratchDirectory folder;
  const pid_t holder = startHolder(folder.path(), -1);
  // Must stop the test on -1, since kill with -1 signals every process it may.
  ASSERT_GT(holder, 0);
  EXPECT_EQ(tryInChild(folder.path()), FolderLock::Result::Busy);
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  EXPECT_EQ(tryInChild(folder.path()), FolderLock::Result::Locked);
}

TEST(FolderLockTest, WaitingTellsOnceAndGetsTheLockWhenItIsFree) {
  ScratchDirectory folder;
  const pid_t holder = startHolder(folder.path(), 200);
  ASSERT_GT(holder, 0);
  FolderLock lock;
  int told = 0;
  // The first attempt meets the holder and gives Busy, told becomes 1, then the call blocks until
  // the holder exits after about 200 ms.
  EXPECT_EQ(lock.lock(folder.path(), [&] { ++told; }), FolderLock::Result::Locked);
  EXPECT_EQ(told, 1);
  ::waitpid(holder, nullptr, 0);

  // Free at once: nothing is told.
  lock.release();
  EXPECT_EQ(lock.lock(folder.path(), [&] { ++told; }), FolderLock::Result::Locked);
  EXPECT_EQ(told, 1);
}

TEST(FolderLockTest, AMissingFolderFails) {
  ScratchDirectory folder;
  FolderLock lock;
  EXPECT_EQ(lock.tryLock(folder / "missing"), FolderLock::Result::Failed);
  // The error comes from opening the folder; flock is not reached.
  EXPECT_EQ(lock.error(), ENOENT);
  EXPECT_FALSE(lock.held());
}

}  // namespace
}  // namespace splintra::files
