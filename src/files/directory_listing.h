#pragma once
// Every listing of a directory the file services make goes through here, so that the
// number of listings a job costs can be counted (it must not grow with the folder's size
// or the number of pages).

#include <dirent.h>

#include <cstdint>
#include <memory>

namespace splintra::files {

// opendir, counted.
DIR* openDirectoryListing(const char* path);

// An open listing, closed when its owner goes.
struct CloseDirectoryListing {
  void operator()(DIR* dir) const noexcept { ::closedir(dir); }
};
using DirectoryListing = std::unique_ptr<DIR, CloseDirectoryListing>;

// The listings opened since the process started.
std::uint64_t directoryListingsOpened();

}  // namespace splintra::files
