/*
 * Takes an exclusive flock on a folder through a descriptor of its own and turns the outcome into
 * the text a program ends with, or an empty one to go on. Both ways of locking open the folder
 * afresh and keep the descriptor only once flock succeeds, so a failed attempt leaves nothing
 * held.
 */
#include "files/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "process/error_vocabulary.h"

namespace splintra::files {

void FolderLock::release() {
  fd_.reset();
}

UniqueFd FolderLock::open(const std::string& folder) {
  // Must come first: flock ties the lock to one opening of the folder, so a second opening would
  // conflict even with this object's own lock.
  release();
  // O_CLOEXEC: a program started from here does not inherit the lock.
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) error_ = errno;
  return fd;
}

FolderLock::Result FolderLock::tryLock(const std::string& folder) {
  UniqueFd fd = open(folder);
  if (!fd) return Result::Failed;
  while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    error_ = errno;
    return error_ == EWOULDBLOCK ? Result::Busy : Result::Failed;
  }
  fd_ = std::move(fd);
  return Result::Locked;
}

FolderLock::Result FolderLock::waitForLock(const std::string& folder) {
  UniqueFd fd = open(folder);
  if (!fd) return Result::Failed;
  while (::flock(fd.get(), LOCK_EX) != 0) {
    // A signal ended the wait, not an error, so the wait starts again.
    if (errno == EINTR) continue;
    error_ = errno;
    return Result::Failed;
  }
  fd_ = std::move(fd);
  return Result::Locked;
}

namespace {
constexpr char kOtherProgram[] = "another splintra is working in this folder";
}  // namespace

std::string lockWorkFolder(FolderLock& lock, bool wait,
                           const std::function<void(std::string_view note)>& onWait) {
  // Busy comes back only without wait, since waitForLock gives Locked or Failed.
  const FolderLock::Result result =
      wait ? lock.lock(".", [&] { onWait(std::string("waiting: ") + kOtherProgram); })
           : lock.tryLock(".");
  switch (result) {
    case FolderLock::Result::Locked:
      return "";
    case FolderLock::Result::Busy:
      return kOtherProgram;
    case FolderLock::Result::Failed:
      // Here the program goes on with held() false.
      if (lock.error() == EACCES) return "";
      return process::withSystemWords("cannot lock the folder", lock.error());
  }
  return "";
}

}  // namespace splintra::files
