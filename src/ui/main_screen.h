#pragma once
// The main screen: the start-up drawing, the prompts, the advertisement rows, the
// processing panel and the texts of row 24 the flow writes itself.

#include <cstdint>
#include <string>
#include <string_view>

#include "screen/box.h"
#include "screen/region.h"

namespace splintra::ui {

// What the screens keep for drawing during the whole run: the buffer a message box saves
// the screen into. Each box is drawn from a request of its own.
struct DrawingState {
  DrawingState();
  screen::RegionBuffer region;
};

// A count as the screens show it: a blank, then the decimal digits.
std::string countText(std::int32_t count);

// text followed by blanks up to width characters; a longer text comes back unchanged.
std::string padRight(std::string_view text, std::size_t width);

// Everything of the start-up after the screen was cleared: the cursor parked and hidden,
// the blue panel, the form's box with its shadow, the title block, the advertisement
// lines and the status bar.
void drawMainScreen();

// The prompts of rows 9, 11 and 12.
void redrawPrompts();

// The occasions on which the advertisement rows are written again, each with the width
// that advertisement line 1 is padded to on it.
enum class AdvertOccasion {
  PrefixEntry = 52,
  TagEntry = 39,
  SplitStarted = 41,
  AfterOverwriteBox = 41,
  AfterPathNotFoundBox = 40,
  AfterTooLargeBox = 53,
};

// Advertisement line 1 padded to the occasion's width at row 16, lines 2 and 3 with the
// ten blanks in front of them and padded to 53.
void redrawAdvertRows(AdvertOccasion occasion);

// The form turned into the processing panel, the input path on row 9.
void drawProcessingPanel(std::string_view inputPath);

// A refused overwrite: row 11, columns 45-52 blanked.
void blankPrefixArea();

// After an old output set was deleted: columns 1-56 of row 24 blanked.
void blankDeletionLine();

// "Process another file?" with the highlighted Y and N, on row 24.
void showClosingQuestion();

// After a yes to the closing question: columns 2-61 of row 24 blanked.
void blankClosingQuestion();

}  // namespace splintra::ui
