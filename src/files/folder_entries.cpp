#include "files/folder_entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "files/directory_listing.h"
#include "files/fatal_error.h"

namespace splintra::files {

namespace {

EntryKind kindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::PlainFile;
  if (S_ISDIR(mode)) return EntryKind::Folder;
  return EntryKind::Special;
}

// The kind of an entry whose listing type says nothing of what it leads to.
EntryKind lookAt(int folder, const char* name) {
  struct stat st {};
  if (::fstatat(folder, name, &st, 0) == 0) return kindOfMode(st.st_mode);
  if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
    return EntryKind::Dangling;
  }
  // Gone since it was listed, or not to be looked at: nothing a reader can open as a file.
  return EntryKind::Special;
}

}  // namespace

void listCurrentFolder(const std::function<bool(std::string_view name)>& wanted,
                       const std::function<void(std::string_view name, EntryKind kind)>& take) {
  const DirectoryListing dir(openDirectoryListing("."));
  if (!dir) raiseFileError(errno, ".");
  const int folder = ::dirfd(dir.get());
  errno = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (wanted(name)) {
      EntryKind kind = EntryKind::Special;
      switch (entry->d_type) {
        case DT_REG:
          kind = EntryKind::PlainFile;
          break;
        case DT_DIR:
          kind = EntryKind::Folder;
          break;
        case DT_LNK:
        case DT_UNKNOWN:
          kind = lookAt(folder, entry->d_name);
          break;
        default:
          kind = EntryKind::Special;
          break;
      }
      take(name, kind);
    }
    errno = 0;
  }
  if (errno != 0) raiseFileError(errno, ".");
}

}  // namespace splintra::files
