// Runs one whole split job in the current directory, as the screens would after the form:
// examination, splitting and the final page, with no progress shown.
//
//   engine_driver <input path> [prefix] [tag]      (prefix defaults to ABC, tag to empty)
//
// Exit status 0 when the page files are written, 2 when the input is too large, 1 on a
// fatal error (printed on standard error).

#include <cstdio>
#include <string_view>

#include "engine/final_page.h"
#include "engine/line_passes.h"
#include "engine/line_store.h"
#include "engine/split_job.h"
#include "engine/split_progress.h"
#include "files/fatal_error.h"

namespace {

class NoProgress : public splintra::engine::SplitProgress {
 public:
  void examineStarted(std::string_view) override {}
  void lineCounted(std::int32_t) override {}
  void splitStarted(std::string_view) override {}
  void lineRead(std::int32_t) override {}
  void pageFileStarted(std::string_view) override {}
  void deletingFile(std::string_view) override {}
};

}  // namespace

int main(int argc, char** argv) {
  using namespace splintra::engine;
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: engine_driver <input path> [prefix] [tag]\n");
    return 1;
  }
  const SplitJob job{argv[1], argc > 2 ? argv[2] : "ABC", argc > 3 ? argv[3] : ""};
  LineStore store;
  NoProgress progress;
  try {
    const Examination examination = examineInput(job, store, progress);
    if (examination.outcome == ExamineOutcome::TooLarge) {
      std::fprintf(stderr, "engine_driver: %s has 4,020 lines or more\n", argv[1]);
      return 2;
    }
    const LineNumber lines = splitInput(job, examination.lineCount, store, progress);
    completeFinalPage(job, store, lines, progress);
  } catch (const splintra::files::FatalError& e) {
    std::fprintf(stderr, "engine_driver: %s\n", e.what());
    return 1;
  }
  return 0;
}
