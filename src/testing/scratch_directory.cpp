/*
 * Makes temporary directories for tests and deletes them, either at the owner's end or on worker
 * threads, and switches the current directory for a while. The background remover renames a folder
 * under its mutex, queues the new name and lets a worker delete it with the mutex released.
 */
#include "testing/scratch_directory.h"

#include <stdio.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "process/error_vocabulary.h"

namespace splintra::test {

ScratchDirectory::ScratchDirectory(std::string_view tag) {
  // mkdtemp writes the chosen name over the X characters, so it needs a string it can change.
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

BackgroundRemoval::~BackgroundRemoval() {
  {
    // Setting the flag under the mutex keeps a worker from missing the wake-up between its check
    // and its sleep.
    const std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  queued_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void BackgroundRemoval::remove(const std::string& path) {
  const std::lock_guard<std::mutex> lock(mutex_);
  // The counter keeps the names apart: if the third removal is of "a", it becomes "a.removed-3".
  const std::string aside = path + ".removed-" + std::to_string(++removals_);
  if (::rename(path.c_str(), aside.c_str()) != 0) {
    throw std::runtime_error(
        process::withSystemWords("cannot move " + path + " aside to remove it", errno));
  }
  pending_.push_back(aside);
  if (workers_.empty()) {
    for (std::size_t i = 0; i < kWorkers; ++i) workers_.emplace_back([this] { work(); });
  }
  queued_.notify_one();
}

void BackgroundRemoval::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    queued_.wait(lock, [&] { return ending_ || !pending_.empty(); });
    // Ending alone does not stop a worker; folders still queued are removed first.
    if (pending_.empty()) return;  // ending, and nothing left
    const std::string path = std::move(pending_.front());
    pending_.pop_front();
    lock.unlock();
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
    lock.lock();
  }
}

CurrentDirectoryGuard::CurrentDirectoryGuard(const std::string& directory)
    : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(directory);
}

// In EnteredScratchDirectory this guard is a member, so it goes before the base class deletes the
// directory.
CurrentDirectoryGuard::~CurrentDirectoryGuard() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

}  // namespace splintra::test
