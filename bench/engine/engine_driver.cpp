// Runs one whole split job in the current directory, as the screens would after the form:
// examination, splitting and the final page, with no progress shown.
//
//   engine_driver [--memory] <input path> [prefix] [tag]   (prefix ABC, tag empty by default)
//
// Exit status 0 when the page files are written, 2 when the input is too large, 1 on a
// fatal error (printed on standard error). With --memory it prints on standard error, at the
// end, the peak resident set (VmHWM, which counts the pages of a mapped input too) and the
// peak of the private memory (RssAnon, sampled at every progress report and at the end).

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/final_page.h"
#include "engine/line_passes.h"
#include "engine/line_store.h"
#include "engine/split_job.h"
#include "engine/split_progress.h"
#include "files/fatal_error.h"
#include "files/folder_names.h"

namespace {

// A line of /proc/self/status in kB ("VmHWM", "RssAnon"), or -1.
long statusKb(std::string_view key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(key) && line.size() > key.size() && line[key.size()] == ':') {
      return std::strtol(line.c_str() + key.size() + 1, nullptr, 10);
    }
  }
  return -1;
}

class NoProgress : public splintra::engine::SplitProgress {
 public:
  explicit NoProgress(bool sample) : sample_(sample) {}
  void examineStarted(std::string_view) override {}
  void lineCounted(std::int32_t) override {}
  void splitStarted(std::string_view) override {}
  void lineRead(std::int32_t) override {}
  void pageFileStarted(std::string_view) override { sampleMemory(); }
  void deletingFile(std::string_view) override {}
  bool followsLines() const override { return false; }
  void inputAdvanced(std::uint64_t, std::uint64_t) override { sampleMemory(); }
  void sampleMemory() {
    if (sample_) peakAnon_ = std::max(peakAnon_, statusKb("RssAnon"));
  }
  long peakAnon() const { return peakAnon_; }

 private:
  bool sample_;
  long peakAnon_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  using namespace splintra::engine;
  const bool memory = argc > 1 && std::strcmp(argv[1], "--memory") == 0;
  if (memory) {
    --argc;
    ++argv;
  }
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: engine_driver [--memory] <input path> [prefix] [tag]\n");
    return 1;
  }
  const SplitJob job{argv[1], argc > 2 ? argv[2] : "ABC", argc > 3 ? argv[3] : ""};
  LineStore store;
  NoProgress progress(memory);
  try {
    Examination examination = examineInput(job, store, progress);
    if (examination.outcome == ExamineOutcome::TooLarge) {
      std::fprintf(stderr, "engine_driver: %s has 4,020 lines or more\n", argv[1]);
      return 2;
    }
    // The job's folder names: what the pass lists serves the final page.
    splintra::files::FolderNames names;
    const SplitOutcome split = splitInput(job, std::move(examination), store, progress, &names);
    const LineNumber lines = split.linesRead;
    completeFinalPage(job, store, lines, progress, &names);
    if (memory) {
      progress.sampleMemory();
      std::fprintf(stderr, "VmHWM: %ld kB, peak RssAnon: %ld kB\n", statusKb("VmHWM"),
                   progress.peakAnon());
    }
  } catch (const splintra::files::FatalError& e) {
    std::fprintf(stderr, "engine_driver: %s\n", e.what());
    return 1;
  }
  return 0;
}
