#include "testing/scratch_directory.h"

#include <stdio.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace splintra::test {

ScratchDirectory::ScratchDirectory(std::string_view tag) {
  std::string pattern = "/tmp/splintra-" + std::string(tag) + "-XXXXXX";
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

BackgroundRemoval::~BackgroundRemoval() {
  if (removing_.joinable()) removing_.join();
}

void BackgroundRemoval::remove(const std::string& path) {
  const std::string aside = path + ".removed-" + std::to_string(++removals_);
  if (::rename(path.c_str(), aside.c_str()) != 0) {
    throw std::runtime_error("cannot move " + path +
                             " aside to remove it: " + std::strerror(errno));
  }
  if (removing_.joinable()) removing_.join();
  removing_ = std::thread([aside] {
    std::error_code ignored;
    std::filesystem::remove_all(aside, ignored);
  });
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
