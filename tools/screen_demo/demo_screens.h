#pragma once
// The screens the demonstration draws: the main screen's panels and texts, a titled box
// with a shadow in each of the five styles, and the message dialog growing over the form.

#include <string>

namespace splintra::screen_demo {

// The main screen as the program shows it at start-up.
void drawMainScreen();

// Five titled boxes with shadows along the bottom of the panel, styles 0 to 4.
void drawStyleBoxes();

// A line of the code page 437 symbols on row 25, ending in the bottom-right cell.
void drawCharacterLine();

// The message dialog (exploding; each frame is presented) over the form. The cells under it
// are saved first, so closeDialog() can put them back.
void openDialog();
void closeDialog();

// Everything above, in order.
void drawAll();

// The cell grid as text: 25 lines of characters (UTF-8), then 25 lines of attribute bytes as
// two hexadecimal digits per cell.
std::string dumpGrid();

}  // namespace splintra::screen_demo
