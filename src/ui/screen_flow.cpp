#include "ui/screen_flow.h"

#include <array>
#include <cstddef>

#include "engine/final_page.h"
#include "engine/job_checks.h"
#include "engine/job_summary.h"
#include "engine/line_passes.h"
#include "engine/output_set.h"
#include "files/file_services.h"
#include "files/folder_names.h"
#include "keyboard/key_wait.h"
#include "screen/display.h"
#include "screen/text_surface.h"
#include "ui/input_form.h"
#include "ui/message_box.h"

namespace splintra::ui {

ScreenFlow::ScreenFlow() : store_(engine::LineStore::kInitialSlots) {}

ScreenFlow::~ScreenFlow() = default;

int ScreenFlow::run() {
  FlowState state = FlowState::StartUp;
  while (state != FlowState::Exit) state = step(state);
  screen::clearScreen();
  return 0;
}

FlowState ScreenFlow::step(FlowState state) {
  struct StateStep {
    FlowState state;
    FlowState (ScreenFlow::*run)();
  };
  // The method of each state, a row per state in the order of FlowState; Exit runs nothing.
  static constexpr std::array<StateStep, 7> kSteps{{
      {FlowState::StartUp, &ScreenFlow::startUp},
      {FlowState::PathEntry, &ScreenFlow::pathEntry},
      {FlowState::PrefixEntry, &ScreenFlow::prefixEntry},
      {FlowState::TagEntry, &ScreenFlow::tagEntry},
      {FlowState::Examining, &ScreenFlow::examining},
      {FlowState::Splitting, &ScreenFlow::splitting},
      {FlowState::AnotherFile, &ScreenFlow::anotherFile},
  }};
  static_assert(kSteps.size() == static_cast<std::size_t>(FlowState::Exit));
  static_assert([] {
    for (std::size_t i = 0; i < kSteps.size(); ++i) {
      if (static_cast<std::size_t>(kSteps[i].state) != i) return false;
    }
    return true;
  }());
  const auto index = static_cast<std::size_t>(state);
  if (index >= kSteps.size()) return FlowState::Exit;
  return (this->*kSteps[index].run)();
}

FlowState ScreenFlow::startUp() {
  screen::clearScreen();
  drawMainScreen();
  return FlowState::PathEntry;
}

FlowState ScreenFlow::pathEntry() {
  names_.reset();  // no job runs: nothing of the last one's folder is kept
  redrawPrompts();
  job_.inputPath = enterField(FormField::Path);
  if (files::fileExists(job_.inputPath)) return FlowState::PrefixEntry;
  showPathNotFound(drawing_);
  return FlowState::PathEntry;
}

FlowState ScreenFlow::prefixEntry() {
  redrawAdvertRows(AdvertOccasion::PrefixEntry);
  job_.filePrefix = enterField(FormField::Prefix);
  if (job_.filePrefix.empty()) return FlowState::PrefixEntry;
  // A prefix that would lead out of the current directory, widen the set's pattern or split
  // the set (a blank), or whose set holds the input itself, is refused before anything is
  // asked or deleted.
  if (!engine::prefixIsSafe(job_.filePrefix)) {
    screen::soundBell();
    return FlowState::PrefixEntry;
  }
  // The set as it stands now, for the question and its deletions, in names of their own; the
  // job lists its folder again when it begins.
  files::FolderNames names;
  const engine::PageSet set = engine::PageSet::list(job_.filePrefix, names);
  if (engine::inputInOutputSet(job_.inputPath, set)) {
    screen::soundBell();
    return FlowState::PrefixEntry;
  }
  if (!engine::outputSetExists(set, names)) return FlowState::TagEntry;
  if (askOverwrite(drawing_) == OverwriteAnswer::Yes) {
    engine::deleteOutputSet(set, progress_, names);
    blankDeletionLine();
    return FlowState::TagEntry;
  }
  blankPrefixArea();
  return FlowState::PathEntry;
}

FlowState ScreenFlow::tagEntry() {
  redrawAdvertRows(AdvertOccasion::TagEntry);
  job_.headerTag = enterField(FormField::Tag);
  return FlowState::Examining;
}

FlowState ScreenFlow::examining() {
  // The job begins: its one listing of the folder is made now, under the folder lock the
  // program holds, so that what another program put there while the form was filled in
  // (a page name in other letters, a leftover temporary page, any file of the set) is
  // known to the pages and the final page's count.
  names_.reset();
  // What the listing finds goes into the job's names; they serve its pages and its final page.
  names_ = std::make_unique<files::FolderNames>();
  (void)engine::PageSet::list(job_.filePrefix, *names_);
  drawProcessingPanel(job_.inputPath);
  examination_ = engine::examineInput(job_, store_, progress_);
  if (examination_.outcome == engine::ExamineOutcome::Completed) return FlowState::Splitting;
  return showTooLarge(drawing_) == TooLargeAnswer::EndProgram ? FlowState::Exit
                                                              : FlowState::PathEntry;
}

FlowState ScreenFlow::splitting() {
  engine::PageNameRecorder recorder(progress_);
  files::FolderNames* const names = names_.get();
  const engine::SplitOutcome split =
      engine::splitInput(job_, std::move(examination_), store_, recorder, names);
  const std::int32_t linesRead = split.linesRead;
  engine::completeFinalPage(job_, store_, linesRead, recorder, names);
  names_.reset();  // the job has ended
  summaries_.push_back(engine::summaryLine(
      engine::JobRecord{engine::nameOnDisk(job_.inputPath), linesRead, recorder.pages()}));
  // The final page's name, written while its file was open, shows now that it is closed.
  screen::display().present(screen::FrameMoment::Progress);
  return FlowState::AnotherFile;
}

FlowState ScreenFlow::anotherFile() {
  showClosingQuestion();
  for (;;) {
    const int key = keyboard::waitKey().charCode;
    if (key == 'Y' || key == 'y') {
      blankClosingQuestion();
      return FlowState::PathEntry;
    }
    if (key == 'N' || key == 'n') return FlowState::Exit;
  }
}

}  // namespace splintra::ui
