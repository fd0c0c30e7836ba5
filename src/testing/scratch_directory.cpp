/*
 * Constructors do the set-up and throw when it fails; destructors undo it and discard errors,
 * since an exception leaving a destructor would end the test program.
 */
#include "testing/scratch_directory.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace splintra::test {

ScratchDirectory::ScratchDirectory(std::string_view tag) {
  std::string pattern = "/tmp/splintra-" + std::string(tag) + "-XXXXXX";
  // mkdtemp replaces the X's in place, so pattern then holds the real name.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a scratch directory " + pattern + ": " +
                             std::strerror(errno));
  }
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

CurrentDirectoryGuard::CurrentDirectoryGuard(const std::string& directory)
    : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(directory);
}

// In EnteredScratchDirectory this runs before the base removes the directory.
CurrentDirectoryGuard::~CurrentDirectoryGuard() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

}  // namespace splintra::test
