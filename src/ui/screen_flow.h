#pragma once
// The whole run as one loop of states: start-up, the three fields, the examination and the
// splitting of the input, the closing question, and the exit. Every return to an earlier
// field is a transition of the loop, never a nested call.
//
// The flow draws only into screen::display() and reads keys only through keyboard::waitKey();
// it never touches the terminal, so it runs the same in the program and in a test.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/line_passes.h"
#include "engine/line_store.h"
#include "engine/split_job.h"
#include "ui/main_screen.h"
#include "ui/progress_screen.h"

namespace splintra::files {
class FolderNames;  // files/folder_names.h
}  // namespace splintra::files

namespace splintra::ui {

enum class FlowState {
  StartUp,
  PathEntry,
  PrefixEntry,
  TagEntry,
  Examining,
  Splitting,
  AnotherFile,
  Exit,
};

class ScreenFlow {
 public:
  ScreenFlow();
  ~ScreenFlow();
  ScreenFlow(const ScreenFlow&) = delete;
  ScreenFlow& operator=(const ScreenFlow&) = delete;

  // Runs from start-up to exit and gives the exit status: 0 on every orderly way out.
  int run();

  // One summary line per completed job, in order, for the record printed after the screen
  // is gone: "REPORT.TXT: 130 lines in 3 page files, ABC001.ASC to ABC003.ASC".
  const std::vector<std::string>& summaries() const { return summaries_; }

 private:
  FlowState step(FlowState state);
  FlowState startUp();
  FlowState pathEntry();
  FlowState prefixEntry();
  FlowState tagEntry();
  FlowState examining();
  FlowState splitting();
  FlowState anotherFile();

  engine::SplitJob job_;
  // The lines the examination counted; the splitting pass reads no more.
  // The examination of the current job, handed to its splitting pass.
  engine::Examination examination_;
  // The current job's folder names, made when it begins (its set listed into them) and gone
  // when it ends; none between jobs.
  std::unique_ptr<files::FolderNames> names_;
  engine::LineStore store_;
  ProgressScreen progress_;
  DrawingState drawing_;
  std::vector<std::string> summaries_;
};

}  // namespace splintra::ui
