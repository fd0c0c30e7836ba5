/*
 * Paints the fixed parts of the main screen and the pieces that change while a job runs.
 * drawMainScreen lays the background without the form's prompts, which redrawPrompts adds. The
 * other drawing functions print over cells of it and erase with blanks in the area's colours, so
 * their widths have to cover what was drawn before.
 */
#include "ui/main_screen.h"

#include <string>

#include "screen/text_surface.h"
#include "ui/build_settings.h"
#include "ui/colors.h"

namespace splintra::ui {

namespace {

constexpr std::string_view kTitle = "Corvanta V.2.0";
constexpr std::string_view kStatusBar = " Splintra v.2.0";
constexpr std::string_view kPathPrompt = "Path Name to process (d:/Pathname/Filename):";
constexpr std::string_view kPrefixPrompt = "Default file name prefix (5 Chars Max):";
constexpr std::string_view kTagPrompt = "Header Tag (30 Chars Max):";

struct Place {
  int row;
  int column;
};
// Where each advertisement line starts.
constexpr Place kAdvertPlaces[kAdvertLineCount] = {
    {16, 25}, {17, 29}, {18, 26}, {19, 28}, {20, 20}, {21, 14}, {22, 14},
};

std::string blanks(std::size_t count) {
  return std::string(count, ' ');
}

}  // namespace

DrawingState::DrawingState() : region(4000) {}

std::string countText(std::int32_t count) {
  return " " + std::to_string(count);
}

// The width is a minimum: a longer text comes back whole, not cut.
std::string padRight(std::string_view text, std::size_t width) {
  std::string result(text);
  if (result.size() < width) result.append(width - result.size(), ' ');
  return result;
}

void drawMainScreen() {
  screen::placeCursor(23, 1);
  screen::setCursorVisible(false);
  // The blue panel over rows 2-24, columns 1-79.
  screen::drawBox({.top = 3,
                   .left = 2,
                   .bottom = 23,
                   .right = 78,
                   .style = 0,
                   .foreground = PanelColors.foreground,
                   .background = PanelColors.background});
  // The form's box, single frame, black shadow.
  screen::drawBox({.top = 8,
                   .left = 5,
                   .bottom = 12,
                   .right = 75,
                   .style = 1,
                   .foreground = PanelColors.foreground,
                   .background = PanelColors.background,
                   .shadow = screen::ShadowBlack});

  printIn(kTitle, 3, 21, PanelColors);
  printIn(subtitleLine(), 4, 27, PanelColors);
  for (std::size_t i = 0; i < kAdvertLineCount; ++i) {
    printIn(advertLines()[i], kAdvertPlaces[i].row, kAdvertPlaces[i].column, PanelColors);
  }
  // Printed after the panel, which also covers row 24 and would paint over the bar.
  printIn(padRight(kStatusBar, 80), 24, 1, StatusColors);
}

void redrawPrompts() {
  printIn(kPathPrompt, 9, 6, PanelColors);
  printIn(kPrefixPrompt, 11, 6, PanelColors);
  printIn(kTagPrompt, 12, 6, PanelColors);
}

void redrawAdvertRows(AdvertOccasion occasion) {
  const auto& lines = advertLines();
  // The occasion's numeric value is itself the width of the first line.
  const auto width = static_cast<std::size_t>(occasion);
  printIn(padRight(lines[0], width), 16, 25, PanelColors);
  // Lines 2 and 3 start ten columns early, so the ten cells before them are blanked too.
  printIn(padRight(blanks(10) + std::string(lines[1]), 53), 17, 19, PanelColors);
  // Ten blanks from column 16 put the text at 26, its place in kAdvertPlaces; 53 cells reach
  // column 68.
  printIn(padRight(blanks(10) + std::string(lines[2]), 53), 18, 16, PanelColors);
}

void drawProcessingPanel(std::string_view inputPath) {
  // The 48 cells run from column 6 to 53 and so wipe the path field, columns 6 to 45.
  printIn(padRight("Line Count:", 48), 10, 6, PanelColors);
  printIn(blanks(48), 11, 6, PanelColors);
  printIn(padRight("Searching File:", 45), 9, 6, PanelColors);
  printIn(blanks(60), 12, 6, PanelColors);
  // Has to come before the path, which starts inside these columns, 22 to 54.
  printIn(blanks(33), 9, 22, PanelColors);
  printIn(inputPath, 9, 23, PanelColors);
}

void blankPrefixArea() {
  // Columns 45 to 52, around the prefix field at 46 to 50; the prompt ends at 44 and stays.
  printIn(blanks(8), 11, 45, PanelColors);
}

void blankDeletionLine() {
  printIn(blanks(56), 24, 1, HighlightColors);
}

void showClosingQuestion() {
  // Split up because a printIn call takes one colour pair. The pieces join to "Process another
  // file? Yes No" in columns 2 to 29.
  printIn("Process another file?", 24, 2, StatusColors);
  printIn(" ", 24, 23, StatusColors);
  printIn("Y", 24, 24, HighlightColors);
  printIn("es", 24, 25, StatusColors);
  printIn(" ", 24, 27, StatusColors);
  printIn("N", 24, 28, HighlightColors);
  printIn("o", 24, 29, StatusColors);
}

void blankClosingQuestion() {
  // Columns 2 to 61, which takes in the whole question.
  printIn(blanks(60), 24, 2, StatusColors);
}

}  // namespace splintra::ui
