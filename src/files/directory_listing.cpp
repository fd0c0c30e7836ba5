/*
 * Opens directories with opendir and counts the attempts, failed ones included, in one counter for
 * the process.
 */
#include "files/directory_listing.h"

namespace splintra::files {

namespace {
std::uint64_t listingsOpened = 0;
}  // namespace

DIR* openDirectoryListing(const char* path) {
  ++listingsOpened;
  return ::opendir(path);
}

std::uint64_t directoryListingsOpened() {
  return listingsOpened;
}

}  // namespace splintra::files
