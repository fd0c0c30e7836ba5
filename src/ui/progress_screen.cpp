#include "ui/progress_screen.h"

#include <string>

#include "screen/display.h"
#include "ui/colors.h"
#include "ui/main_screen.h"

namespace splintra::ui {

namespace {

void showFrame() {
  screen::display().present(screen::FrameMoment::Progress);
}

void showPath(std::string_view inputPath) {
  printIn(std::string(33, ' '), 9, 22, PanelColors);
  printIn(inputPath, 9, 23, PanelColors);
}

}  // namespace

void ProgressScreen::examineStarted(std::string_view inputPath) {
  printIn(std::string(31, ' '), 24, 1, StatusColors);
  printIn("Initializing", 24, 2, StatusColors);
  printIn("Examining File: ", 9, 6, PanelColors);
  showPath(inputPath);
  showFrame();
}

// The examination's count has its blank in column 18, the splitting's in column 17.
void ProgressScreen::lineCounted(std::int32_t count) {
  printIn(countText(count), 10, 18, PanelColors);
  showFrame();
}

void ProgressScreen::splitStarted(std::string_view inputPath) {
  showPath(inputPath);
  redrawAdvertRows(AdvertOccasion::SplitStarted);
  printIn(std::string(10, ' '), 10, 18, PanelColors);
  printIn("Output File:", 24, 2, StatusColors);
  printIn("Processing File:", 9, 6, PanelColors);
  showFrame();
}

void ProgressScreen::lineRead(std::int32_t lineNumber) {
  printIn(countText(lineNumber), 10, 17, PanelColors);
  showFrame();
}

// The name shows with the next frame, asked for by the next line (or the closing question):
// the page's writing is not held up for the terminal.
void ProgressScreen::pageFileStarted(std::string_view fileName) {
  printIn(fileName, 24, 16, StatusColors);
}

// Nothing new to show: the frame asked for here sends what was held back by the pacing once
// its interval is over, and it is where a signal is acted on while a long stretch of the
// input holds no line.
void ProgressScreen::inputAdvanced(std::uint64_t, std::uint64_t) {
  showFrame();
}

void ProgressScreen::deletingFile(std::string_view fileName) {
  printIn("Deleting: " + padRight(fileName, 12), 24, 2, HighlightColors);
  showFrame();
}

}  // namespace splintra::ui
