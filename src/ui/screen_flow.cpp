#include "ui/screen_flow.h"

#include "engine/final_page.h"
#include "engine/line_passes.h"
#include "engine/output_set.h"
#include "files/file_services.h"
#include "keyboard/key_wait.h"
#include "screen/display.h"
#include "screen/text_surface.h"
#include "ui/input_form.h"
#include "ui/message_box.h"
#include "ui/prefix_check.h"

namespace splintra::ui {

ScreenFlow::ScreenFlow() : store_(engine::LineStore::kInitialSlots) {}

int ScreenFlow::run() {
  FlowState state = FlowState::StartUp;
  while (state != FlowState::Exit) state = step(state);
  screen::clearScreen();
  return 0;
}

FlowState ScreenFlow::step(FlowState state) {
  switch (state) {
    case FlowState::StartUp:
      return startUp();
    case FlowState::PathEntry:
      return pathEntry();
    case FlowState::PrefixEntry:
      return prefixEntry();
    case FlowState::TagEntry:
      return tagEntry();
    case FlowState::Examining:
      return examining();
    case FlowState::Splitting:
      return splitting();
    case FlowState::AnotherFile:
      return anotherFile();
    case FlowState::Exit:
      break;
  }
  return FlowState::Exit;
}

FlowState ScreenFlow::startUp() {
  screen::clearScreen();
  drawMainScreen();
  return FlowState::PathEntry;
}

FlowState ScreenFlow::pathEntry() {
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
  // A prefix that would lead out of the current directory or widen the set's pattern, or
  // whose set holds the input itself, is refused before anything is asked or deleted.
  if (!prefixIsSafe(job_.filePrefix) || inputInOutputSet(job_.inputPath, job_.filePrefix)) {
    screen::soundBell();
    return FlowState::PrefixEntry;
  }
  if (!engine::outputSetExists(job_.filePrefix)) return FlowState::TagEntry;
  if (askOverwrite(drawing_) == OverwriteAnswer::Yes) {
    engine::deleteOutputSet(job_.filePrefix, progress_);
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
  drawProcessingPanel(job_.inputPath);
  const engine::Examination examination = engine::examineInput(job_, store_, progress_);
  if (examination.outcome == engine::ExamineOutcome::Completed) {
    lineCount_ = examination.lineCount;
    return FlowState::Splitting;
  }
  return showTooLarge(drawing_) == TooLargeAnswer::EndProgram ? FlowState::Exit
                                                              : FlowState::PathEntry;
}

FlowState ScreenFlow::splitting() {
  const std::int32_t linesRead = engine::splitInput(job_, lineCount_, store_, progress_);
  engine::completeFinalPage(job_, store_, linesRead, progress_);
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
