/*
 * Shows a modal box over the form and turns the key that answers it into a result. Each public
 * function opens the box, which saves the cells beneath and waits for one key, then restores those
 * cells and rewrites the form rows its caller needs. The saved cells live in the caller's
 * DrawingState, which holds one region at a time, so a box has to be closed before the next one
 * opens.
 */
#include "ui/message_box.h"

#include <string>

#include "keyboard/key_wait.h"
#include "screen/box.h"
#include "screen/region.h"
#include "ui/colors.h"

namespace splintra::ui {

const MessageText PathNotFoundText = {
    "                 !ERROR!",       "           Path name not found!",
    "               Try Again...",    "",
    "           <Any Key Continues>",
};

const MessageText OverwriteText = {
    "                !Warning!",     "", "           Files already exist!",
    "             Overwrite? (y/n)", "",
};

const MessageText TooLargeText = {
    "                 !Error!",     "     File is too large to process",  "                Sorry!",
    "         <Press (X) to Exit>", "    <Any Key Returns To Re-select>",
};

namespace {

// Saves the cells under the box, draws it and its text, and gives the charCode of the key
// that answers it (0 for an extended key).
int openBox(DrawingState& drawing, const MessageText& text) {
  const int cells =
      screen::regionCellCount(kBoxRegionTop, kBoxRegionLeft, kBoxRegionBottom, kBoxRegionRight);
  drawing.region.assign(static_cast<std::size_t>(cells), 0);
  screen::saveRegion(drawing.region, kBoxRegionTop, kBoxRegionLeft, kBoxRegionBottom,
                     kBoxRegionRight);
  // The frame lies one cell outside these bounds, on rows 12 and 18 and columns 19 and 61, which
  // is the edge of the saved region. A shadow would fall outside it and survive the restore.
  screen::drawBox({.top = 13,
                   .left = 20,
                   .bottom = 17,
                   .right = 60,
                   .style = 2,
                   .foreground = HighlightColors.foreground,
                   .background = HighlightColors.background,
                   .explode = -1,
                   .shadow = screen::ShadowNone,
                   .titleColor = screen::BrightWhite});

  for (int i = 0; i < static_cast<int>(text.size()); ++i) {
    printIn(text[static_cast<std::size_t>(i)], 13 + i, 20, HighlightColors);
  }
  return keyboard::waitKey().charCode;
}

void closeBox(DrawingState& drawing) {
  screen::restoreRegion(drawing.region, kBoxRegionTop, kBoxRegionLeft, kBoxRegionBottom,
                        kBoxRegionRight);
}

}  // namespace

void showPathNotFound(DrawingState& drawing) {
  (void)openBox(drawing, PathNotFoundText);
  // The restore comes first because the region covers row 12 and rows 16 to 18; done later, it
  // would overwrite the redrawn prompt and advertisement rows.
  closeBox(drawing);
  redrawPrompts();
  redrawAdvertRows(AdvertOccasion::AfterPathNotFoundBox);
}

OverwriteAnswer askOverwrite(DrawingState& drawing) {
  // The key that removes the box also counts as the answer: y at once gives Yes, while Enter, q, n
  // gives No on the third key.
  int key = openBox(drawing, OverwriteText);
  closeBox(drawing);
  redrawPrompts();
  redrawAdvertRows(AdvertOccasion::AfterOverwriteBox);
  // The box is gone; the form waits for one of the four answers.
  for (;;) {
    if (key == 'Y' || key == 'y') return OverwriteAnswer::Yes;
    if (key == 'N' || key == 'n') return OverwriteAnswer::No;
    key = keyboard::waitKey().charCode;
  }
}

TooLargeAnswer showTooLarge(DrawingState& drawing) {
  const int key = openBox(drawing, TooLargeText);
  printIn(std::string(10, ' '), 10, 18, PanelColors);
  // The box may stay on screen here because ScreenFlow goes to its exit state and clears the whole
  // screen.
  if (key == 'X' || key == 'x') return TooLargeAnswer::EndProgram;
  closeBox(drawing);
  // The prompts are left to the path entry, which redraws them on its own.
  redrawAdvertRows(AdvertOccasion::AfterTooLargeBox);
  return TooLargeAnswer::Reselect;
}

}  // namespace splintra::ui
