/*
 * Puts a folder's entries through a wildcard and an attribute mask, then steps through the names
 * that pass. start drops the scan before it, reads the folder in one listing and leaves the first
 * match current; advance moves on from there. When nothing matches, a read fails or the matches
 * run out, release empties the snapshot, but pattern, attributeMask and directory keep their
 * values. currentName needs current to be true.
 */
#include "files/directory_scan.h"

#include <dirent.h>
#include <fcntl.h>

#include <cerrno>
#include <utility>

#include "files/directory_listing.h"
#include "files/file_services.h"
#include "files/folder_names.h"
#include "files/wildcard.h"

namespace splintra::files {

std::int16_t dosAttributes(std::string_view name, const struct stat& followed) {
  std::int16_t attributes = 0;
  if (!name.empty() && name.front() == '.') attributes |= kAttrHidden;
  if (S_ISDIR(followed.st_mode)) {
    attributes |= kAttrDirectory;
  } else if (!S_ISREG(followed.st_mode)) {
    attributes |= kAttrSystem;
  }
  if ((followed.st_mode & S_IWUSR) == 0) attributes |= kAttrReadOnly;
  return attributes;
}

bool dosAttributesOfType(std::string_view name, unsigned char type, std::int16_t& attributes) {
  // Set even when the result is false, since the hidden bit needs the name alone.
  attributes = !name.empty() && name.front() == '.' ? kAttrHidden : 0;
  switch (type) {
    case DT_REG:
      return true;
    case DT_DIR:
      attributes |= kAttrDirectory;
      return true;
    case DT_FIFO:
    case DT_SOCK:
    case DT_CHR:
    case DT_BLK:
      attributes |= kAttrSystem;
      return true;
    default:
      return false;
  }
}

bool passesAttributeMask(std::int16_t attributes, std::int16_t attributeMask) {
  // Read-only is masked out here. A hidden directory needs both its bits in the mask.
  const std::int16_t special = attributes & (kAttrHidden | kAttrSystem | kAttrDirectory);
  return (special & ~attributeMask) == 0;
}

int DirectoryScan::start(std::string directoryPath, std::string_view wildcard, std::int16_t mask,
                         FolderNames* names) {
  release();
  pattern.assign(wildcard);
  attributeMask = mask;
  directory = std::move(directoryPath);

  DirectoryListing dir(openDirectoryListing(directory.c_str()));
  if (dir == nullptr) return errno;
  const int dirFd = ::dirfd(dir.get());
  struct stat identity {};
  if (names != nullptr && ::fstat(dirFd, &identity) != 0) names = nullptr;  // nothing kept
  ListedNames listed(names);  // the lookups after the scan find names in it without a listing
  const DosPattern wanted(pattern);
  // readdir gives null at the end and on an error alike: only errno tells them apart, so it is
  // cleared before each call.
  errno = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name(entry->d_name);
    // Names go to listed before the pattern and the mask are tested.
    listed.add(name, entry->d_type);
    if (wanted.matches(name)) {
      struct stat followed {};
      if (::fstatat(dirFd, entry->d_name, &followed, 0) == 0 &&
          passesAttributeMask(dosAttributes(name, followed), attributeMask)) {
        matches.emplace_back(name);
      }
    }
    errno = 0;
  }
  // Saved before the folder is closed, which may change errno.
  const int readError = errno;
  dir.reset();
  if (readError != 0) {
    release();
    return readError;
  }
  listed.complete(identity);
  current = !matches.empty();
  if (!current) release();
  return 0;
}

bool DirectoryScan::advance() {
  if (!current) return false;
  // The current match is stepped over first: with 3 matches and position 0, it tries 1, then 2,
  // then releases.
  while (++position < matches.size()) {
    // A name deleted since the snapshot is no longer in the directory: skip it.
    const std::string path = directory + "/" + matches[position];
    struct stat st {};
    // lstat does not follow links, so a link that has lost its target since the snapshot still
    // counts as present.
    if (::lstat(path.c_str(), &st) == 0) return true;
  }
  release();
  return false;
}

void DirectoryScan::release() {
  matches.clear();
  // clear alone would keep the vector's capacity.
  matches.shrink_to_fit();
  position = 0;
  current = false;
}

}  // namespace splintra::files
