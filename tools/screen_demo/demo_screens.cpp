/*
 * Draws a fixed set of screens into the shared cell grid behind display() and reads that grid back
 * as text. Order matters: drawMainScreen() clears everything, drawStyleBoxes() then covers part of
 * its panel, and openDialog() goes on top. The cells under the dialog wait in one static buffer
 * until closeDialog() puts them back.
 */
#include "demo_screens.h"

#include <cstdio>
#include <string>

#include "screen/box.h"
#include "screen/region.h"
#include "screen/text_surface.h"
#include "terminal/cp437.h"

namespace splintra::screen_demo {
namespace {

using namespace splintra::screen;

// Static because openDialog() fills it and closeDialog() reads it in separate calls. It holds one
// save: opening twice without closing would replace the form's cells with the dialog's own.
RegionBuffer& savedCells() {
  static RegionBuffer buffer(4000);
  return buffer;
}

void panelText(const char* text, int row, int column) {
  printAt(text, row, column, BrightWhite, Blue);
}

}  // namespace

void drawMainScreen() {
  clearScreen();
  placeCursor(23, 1);
  setCursorVisible(false);
  drawBox({.top = 3,
           .left = 2,
           .bottom = 23,
           .right = 78,
           .foreground = BrightWhite,
           .background = Blue});
  drawBox({.top = 8,
           .left = 5,
           .bottom = 12,
           .right = 75,
           .style = 1,
           .foreground = BrightWhite,
           .background = Blue,
           .shadow = ShadowBlack});
  panelText("Corvanta V.2.0", 3, 21);
  panelText("Text page splitter  ", 4, 27);
  const struct {
    int row, column, length;
  } adverts[] = {{16, 25, 24}, {17, 29, 17}, {18, 26, 23}, {19, 28, 19},
                 {20, 20, 39}, {21, 14, 50}, {22, 14, 49}};
  // Each text is a slice of these 67 characters starting at row % 7, so neighbouring rows differ:
  // row 16 skips 2 and takes 24. A start beyond the end would make substr() throw.
  const std::string words = "Pages of sixty lines, numbered and headed, ready to send or print. ";
  for (const auto& a : adverts) {
    panelText(words.substr(static_cast<std::size_t>(a.row % 7), static_cast<std::size_t>(a.length))
                  .c_str(),
              a.row, a.column);
  }
  panelText("Path Name to process (d:/Pathname/Filename):", 9, 6);
  panelText("Default file name prefix (5 Chars Max):", 11, 6);
  panelText("Header Tag (30 Chars Max):", 12, 6);
  printAt(" Splintra v.2.0                                                                 ", 24, 1,
          BrightWhite, Red);
}

void drawStyleBoxes() {
  const std::int16_t shadows[5] = {ShadowBlack, ShadowDim, 7, 0x1E, ShadowBlack};
  for (int style = 0; style < 5; ++style) {
    // Ten columns per box and five between: style 0 spans columns 5 to 14, style 4 columns 65 to
    // 74.
    const auto left = static_cast<std::int16_t>(5 + 15 * style);
    drawBox({.top = 20,
             .left = left,
             .bottom = 21,
             .right = static_cast<std::int16_t>(left + 9),
             .style = static_cast<BoxStyle>(style),
             .foreground = style % 2 ? Yellow : BrightWhite,
             .background = style % 2 ? Red : Cyan,
             .shadow = shadows[style],
             .titleColor = style >= 3 ? LightGreen : ColorIndex{-1},
             .title = "Style " + std::to_string(style)});
  }
}

void drawCharacterLine() {
  std::string line;
  for (int code = 1; code < 32; ++code) line.push_back(static_cast<char>(code));
  line.push_back(static_cast<char>(127));
  for (int code : {130, 142, 156, 171, 176, 177, 178, 219, 220, 221, 222, 223}) {
    line.push_back(static_cast<char>(code));
  }
  for (int code = 224; code < 255; ++code) line.push_back(static_cast<char>(code));
  // The codes above make 31 + 1 + 12 + 31 = 75 characters, so dots fill columns 76 to 80 before
  // the last becomes '#'.
  line.resize(80, '.');
  line[79] = '#';  // the bottom-right cell
  writeAt(line, 25, 1, composeAttribute(LightCyan, Black));
  printAt("blink", 1, 75, 16 + Yellow, Blue);
}

void openDialog() {
  RegionBuffer& buffer = savedCells();
  buffer.resize(static_cast<std::size_t>(regionCellCount(12, 19, 18, 61)));
  // One cell wider on every side than the box drawn next. closeDialog() must name this same
  // rectangle.
  saveRegion(buffer, 12, 19, 18, 61);
  drawBox({.top = 13,
           .left = 20,
           .bottom = 17,
           .right = 60,
           .style = 2,
           .foreground = Yellow,
           .background = Red,
           .explode = -1,
           .titleColor = BrightWhite});
  // The blanks do the centring: 17 of them from column 20 put !ERROR! in columns 37 to 43, around
  // the box's middle column 40.
  printAt("                 !ERROR!", 13, 20, Yellow, Red);
  printAt("           Path name not found!", 14, 20, Yellow, Red);
  printAt("               Try Again...", 15, 20, Yellow, Red);
  printAt("           <Any Key Continues>", 17, 20, Yellow, Red);
}

void closeDialog() {
  restoreRegion(savedCells(), 12, 19, 18, 61);
}

void drawAll() {
  drawMainScreen();
  drawStyleBoxes();
  drawCharacterLine();
  openDialog();
}

std::string dumpGrid() {
  const Display& d = display();
  std::string out;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      terminal::appendUtf8(out, terminal::cp437ToUnicode(d.at(row, column).character));
    }
    out.push_back('\n');
  }
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      // Two digits and the terminating null.
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", d.at(row, column).attribute);
      out += hex;
    }
    out.push_back('\n');
  }
  return out;
}

}  // namespace splintra::screen_demo
