#pragma once
// The command line's view of a running job: a progress line on standard error when that is
// a terminal, and the terminating signals, which wait while a page file is open
// (process::ExitDeferral) or, the rarer ones, while the job writes pages, so that a signal
// never leaves half a page behind.

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "engine/split_progress.h"

namespace splintra::cli {

// The operator's terminating signals (SIGINT, SIGTERM, SIGHUP, SIGQUIT) erase a progress
// line that is shown and end the process by the same signal, so its status is 128 + n;
// while an ExitDeferral is engaged, once the last one is released.
void installSignalHandling();

// Every other terminating signal (SIGUSR1, SIGALRM, the real-time ones and the rest) keeps
// its default action and is blocked while one of these lives: the job holds one while it
// deletes and writes pages, so that none of them ends it inside a page, and one that came
// meanwhile ends the process as it is destroyed, status 128 + n. Blocking them all is one
// call where taking each over was one call a signal, and the pages are bounded work, so
// none waits long. Signals the parent had blocked stay blocked.
class OtherSignalsBlocked {
 public:
  OtherSignalsBlocked() noexcept;
  ~OtherSignalsBlocked();
  OtherSignalsBlocked(const OtherSignalsBlocked&) = delete;
  OtherSignalsBlocked& operator=(const OtherSignalsBlocked&) = delete;

 private:
  sigset_t before_{};
};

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
  // Only a progress line that is shown follows the lines.
  bool followsLines() const override { return show_; }

  // bytes of a stream, holding `lines` line ends, have arrived so far (before the passes).
  void received(std::uint64_t bytes, std::uint64_t lines);
  // The job writes that many page files in all (shown beside the pages begun).
  void expectPages(int pages) { totalPages_ = pages; }
  // The stream gives nothing for now: the line shows what has arrived once it is due, so a
  // pause does not hide it.
  void receivingPaused();
  // Erases the progress line, if one is shown.
  void erase();

 private:
  // Each pass counts its lines and bytes from 0; the input's size stays known.
  void startPass(const char* pass);
  void update(bool force = false);

  bool show_;
  bool shown_ = false;
  const char* pass_ = "";
  std::int32_t lines_ = 0;
  std::uint64_t receivedLines_ = 0;
  std::uint64_t consumed_ = 0;
  std::uint64_t size_ = 0;
  std::int32_t pages_ = 0;  // page files begun
  std::int32_t totalPages_ = 0;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDraw_;
};

}  // namespace splintra::cli
