#include "testing/scratch_directory.h"

#include <stdlib.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "process/error_vocabulary.h"

namespace splintra::test {

ScratchDirectory::ScratchDirectory(std::string_view tag) {
  std::string pattern = "/tmp/splintra-" + std::string(tag) + "-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error(
        process::withSystemWords("cannot make a scratch directory " + pattern, errno));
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

CurrentDirectoryGuard::~CurrentDirectoryGuard() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

}  // namespace splintra::test
