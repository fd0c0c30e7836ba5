#pragma once
// Scratch directories for tests: a fresh directory under /tmp that is removed with
// everything in it, a guard that makes a directory the current one and puts the one before
// back, and the two together.

#include <filesystem>
#include <string>
#include <string_view>

namespace splintra::test {

// /tmp/splintra-<tag>-XXXXXX, removed with everything in it when this goes.
class ScratchDirectory {
 public:
  explicit ScratchDirectory(std::string_view tag = "test");
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The current directory is the whole process's: whoever changes it puts it back.
class CurrentDirectoryGuard {
 public:
  explicit CurrentDirectoryGuard(const std::string& directory);
  ~CurrentDirectoryGuard();
  CurrentDirectoryGuard(const CurrentDirectoryGuard&) = delete;
  CurrentDirectoryGuard& operator=(const CurrentDirectoryGuard&) = delete;

 private:
  std::filesystem::path previous_;
};

// A scratch directory that is the current directory while it lives.
class EnteredScratchDirectory : public ScratchDirectory {
 public:
  explicit EnteredScratchDirectory(std::string_view tag = "test")
      : ScratchDirectory(tag), inside_(path()) {}

 private:
  CurrentDirectoryGuard inside_;
};

}  // namespace splintra::test
