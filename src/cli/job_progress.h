#pragma once
// The command line's view of a running job: the names of the page files begun, a progress
// line on standard error when that is a terminal, and the terminating signals held back
// while a page file is open, so that a signal never leaves half a page behind.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/split_progress.h"

namespace splintra::cli {

// Terminating signals (SIGINT, SIGTERM, SIGHUP, SIGQUIT) erase a progress line that is
// shown and end the process by the same signal, so its status is 128 + n.
void installSignalHandling();

class JobProgress : public engine::SplitProgress {
 public:
  // show: draw the progress line (standard error is a terminal and -q was not given).
  explicit JobProgress(bool show);
  ~JobProgress() override;

  void examineStarted(std::string_view inputPath) override;
  void lineCounted(std::int32_t nextLineNumber) override;
  void splitStarted(std::string_view inputPath) override;
  void lineRead(std::int32_t lineNumber) override;
  void pageFileStarted(std::string_view fileName) override;
  void deletingFile(std::string_view paddedName) override;
  void inputAdvanced(std::uint64_t consumed, std::uint64_t size) override;
  void lineConsumed(std::uint64_t consumed, std::uint64_t size) override;

  // Terminating signals wait until pageFileClosed(): a page file is about to be made.
  void holdSignals();
  // bytes of a stream, holding `lines` line ends, have arrived so far (before the passes).
  void received(std::uint64_t bytes, std::uint64_t lines);
  // No page file is open any more; a signal held back is acted on now.
  void pageFileClosed();
  // Erases the progress line, if one is shown.
  void erase();

  const std::vector<std::string>& pages() const { return pages_; }

 private:
  // Each pass counts its lines and bytes from 0; the input's size stays known.
  void startPass(const char* pass);
  void update(bool force = false);

  bool show_;
  bool shown_ = false;
  bool held_ = false;
  const char* pass_ = "";
  std::int32_t lines_ = 0;
  std::uint64_t receivedLines_ = 0;
  std::uint64_t consumed_ = 0;
  std::uint64_t size_ = 0;
  std::vector<std::string> pages_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDraw_;
};

}  // namespace splintra::cli
