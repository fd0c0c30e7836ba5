#pragma once
// Scratch directories for tests: a fresh directory under /tmp that is removed with
// everything in it, a remover that does it beside the test's next work, a guard that makes a
// directory the current one and puts the one before back, and the two together.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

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

// Removes folders on threads of its own, so that a test with a table of large cases goes on
// to the next case while the pages of the last one are deleted. Up to four folders are
// removed at once, taken in the order given; the end of this object waits until all are
// gone, so that nothing is left behind. May be given folders from several threads at once.
class BackgroundRemoval {
 public:
  BackgroundRemoval() = default;
  ~BackgroundRemoval();
  BackgroundRemoval(const BackgroundRemoval&) = delete;
  BackgroundRemoval& operator=(const BackgroundRemoval&) = delete;

  // Renames the folder aside at once (its name is free again when this returns) and removes
  // it with everything in it on one of the threads. Throws when it cannot be renamed.
  void remove(const std::string& path);

 private:
  static constexpr std::size_t kWorkers = 4;
  void work();

  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<std::string> pending_;
  bool ending_ = false;
  int removals_ = 0;
  std::vector<std::thread> workers_;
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
