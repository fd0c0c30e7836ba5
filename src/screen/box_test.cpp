/*
 * Draws boxes on the process-wide display and compares the resulting characters and attributes
 * with cells worked out from the request. The frame lies one cell outside the interior, so the
 * expected rectangles are one row and column larger on each side than the request's numbers.
 * Animation is observed through a sink that copies the grid at each present, stray writes through
 * a patterned screen compared with a copy taken before drawing. Drawing leaves older cells in
 * place, so tests that draw several boxes reset, clear or refill the screen between them.
 */
#include "screen/box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace splintra::screen {
namespace {

struct Rect {
  int top, left, bottom, right;
  friend bool operator==(const Rect&, const Rect&) = default;
};

std::ostream& operator<<(std::ostream& os, const Rect& r) {
  return os << "rows " << r.top << "-" << r.bottom << " cols " << r.left << "-" << r.right;
}

// Keeps a copy of the cells at every frame presented.
class RecordingSink : public FrameSink {
 public:
  void present(const Display& d, FrameMoment moment) override {
    moments.push_back(moment);
    frames.push_back(d.cells());
  }
  std::vector<FrameMoment> moments;
  std::vector<Display::Cells> frames;
};

// The smallest rectangle holding every cell of the attribute.
Rect boundsOf(const Display::Cells& cells, std::uint8_t attribute) {
  // Starts inverted and beyond the grid, so the first match sets all four sides; with no match the
  // result stays {99, 99, 0, 0}.
  Rect r{99, 99, 0, 0};
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      if (cells[Display::indexOf(row, column)].attribute != attribute) continue;
      r.top = std::min(r.top, row);
      r.bottom = std::max(r.bottom, row);
      r.left = std::min(r.left, column);
      r.right = std::max(r.right, column);
    }
  }
  return r;
}

std::string rowText(int row, int from, int to) {
  std::string s;
  for (int c = from; c <= to; ++c) s.push_back(static_cast<char>(display().at(row, c).character));
  return s;
}

// A screen where every cell differs from its neighbours, so a stray store shows.
void fillPattern() {
  // One row down is 80 cells on, which shifts the letter by 80 % 26 = 2 and the attribute by 80 %
  // 7 = 3, so vertical neighbours differ as well. The attributes stay within 0x10..0x16, apart
  // from the box colours used with this pattern.
  for (std::size_t i = 0; i < kCellCount; ++i) {
    display().cells()[i] = ScreenCell{static_cast<std::uint8_t>('a' + i % 26),
                                      static_cast<std::uint8_t>(0x10 + i % 7)};
  }
}

class Box : public ::testing::Test {
 protected:
  void SetUp() override { display().reset(); }
  // Sinks are locals of the test bodies and reset() does not detach them, so the pointer is
  // cleared here.
  void TearDown() override { display().attach(nullptr); }
};

// An interior of 5 rows by 41 columns in attribute 0x4E, yellow on red, without title or shadow.
BoxRequest dialogRequest() {
  return {.top = 13,
          .left = 20,
          .bottom = 17,
          .right = 60,
          .style = 2,
          .foreground = Yellow,
          .background = Red,
          .explode = -1,
          .titleColor = BrightWhite};
}

TEST_F(Box, DialogExplodesThroughSevenFramesFromTheCentre) {
  clearScreen();
  RecordingSink sink;
  display().attach(&sink);
  drawBox(dialogRequest());

  // The width of 41 starts both sides at column 40 (20 + 20 and 60 - 20), the height of 5 starts
  // top and bottom at row 15. The first step gives columns 37..43 and rows 14..16; the rows are
  // full size after the second step, while the columns go on by 3 until the seventh is cut from
  // 19..61 to 20..60.
  const Rect interiors[] = {{14, 37, 16, 43}, {13, 34, 17, 46}, {13, 31, 17, 49}, {13, 28, 17, 52},
                            {13, 25, 17, 55}, {13, 22, 17, 58}, {13, 20, 17, 60}};
  ASSERT_EQ(sink.frames.size(), 7u);
  for (std::size_t k = 0; k < 7; ++k) {
    EXPECT_EQ(sink.moments[k], FrameMoment::AnimationStep);
    const Rect box = boundsOf(sink.frames[k], 0x4E);
    const Rect& in = interiors[k];
    EXPECT_EQ(box, (Rect{in.top - 1, in.left - 1, in.bottom + 1, in.right + 1})) << "frame " << k;
    // The corners of this frame's double-line box.
    const auto& cells = sink.frames[k];
    auto at = [&cells](int row, int column) { return cells[Display::indexOf(row, column)]; };
    EXPECT_EQ(at(in.top - 1, in.left - 1).character, 201) << "frame " << k;
    EXPECT_EQ(at(in.top - 1, in.right + 1).character, 187) << "frame " << k;
    EXPECT_EQ(at(in.bottom + 1, in.left - 1).character, 200) << "frame " << k;
    EXPECT_EQ(at(in.bottom + 1, in.right + 1).character, 188) << "frame " << k;
  }

  // The animation ends where drawing at once would.
  display().attach(nullptr);
  clearScreen();
  BoxRequest once = dialogRequest();
  once.explode = 0;
  drawBox(once);
  // Holds because each frame covers the one before it completely, leaving no trace of the smaller
  // boxes.
  EXPECT_EQ(sink.frames.back(), display().cells());
  EXPECT_EQ(rowText(12, 19, 21), "\xC9\xCD\xCD");
  EXPECT_EQ(rowText(15, 19, 21), "\xBA  ");
  EXPECT_EQ(rowText(18, 59, 61), "\xCD\xCD\xBC");
}

TEST_F(Box, FormBoxCastsABlackShadowOnExactlyItsCells) {
  fillPattern();
  const Display::Cells before = display().cells();
  drawBox({.top = 8,
           .left = 5,
           .bottom = 12,
           .right = 75,
           .style = 1,
           .foreground = BrightWhite,
           .background = Blue,
           .shadow = ShadowBlack});

  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const ScreenCell was = before[Display::indexOf(row, column)];
      const ScreenCell is = display().at(row, column);
      // Interior rows 8..12 and columns 5..75 put the frame at rows 7..13 and columns 4..76. The
      // shadow is a strip two columns wide directly left of the frame, starting one row below its
      // top, and a strip one row high under it that ends two columns short of the frame's right
      // side.
      const bool inFrame = row >= 7 && row <= 13 && column >= 4 && column <= 76;
      const bool inShadow = (row >= 8 && row <= 13 && (column == 2 || column == 3)) ||
                            (row == 14 && column >= 2 && column <= 74);
      if (inFrame) {
        ASSERT_EQ(is.attribute, 0x1F) << row << "," << column;
      } else if (inShadow) {
        ASSERT_EQ(is, (ScreenCell{was.character, 0x00})) << row << "," << column;
      } else {
        ASSERT_EQ(is, was) << row << "," << column;
      }
    }
  }
  EXPECT_EQ(rowText(7, 4, 6), "\xDA\xC4\xC4");
  EXPECT_EQ(rowText(7, 75, 76), "\xC4\xBF");
  EXPECT_EQ(rowText(10, 4, 5), "\xB3 ");
  EXPECT_EQ(rowText(10, 75, 76), " \xB3");
  EXPECT_EQ(rowText(13, 4, 4), "\xC0");
  EXPECT_EQ(rowText(13, 76, 76), "\xD9");
}

TEST_F(Box, MainPanelIsAnUnframedBluePanel) {
  fillPattern();
  const Display::Cells before = display().cells();
  drawBox({.top = 3,
           .left = 2,
           .bottom = 23,
           .right = 78,
           .style = 0,
           .foreground = BrightWhite,
           .background = Blue});
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      // The frame's left side falls on column 1, so only the right side needs a test; column 80
      // keeps the pattern.
      const bool inside = row >= 2 && row <= 24 && column <= 79;
      const ScreenCell expected =
          inside ? ScreenCell{32, 0x1F} : before[Display::indexOf(row, column)];
      ASSERT_EQ(display().at(row, column), expected) << row << "," << column;
    }
  }
}

TEST_F(Box, EveryStyleHasItsFrameCharacters) {
  // top-left, edge, top-right, side, bottom-left, bottom-right
  const char* expected[] = {"      ", "\xDA\xC4\xBF\xB3\xC0\xD9", "\xC9\xCD\xBB\xBA\xC8\xBC",
                            "\xD6\xC4\xB7\xBA\xD3\xBD", "\xD5\xCD\xB8\xB3\xD4\xBE"};
  for (int style = 0; style < 5; ++style) {
    display().reset();
    drawBox({.top = 5, .left = 5, .bottom = 5, .right = 5, .style = static_cast<BoxStyle>(style)});
    // Collected in the order of the expected strings: top-left and edge, top-right, side,
    // bottom-left, bottom-right. With a one-cell interior at row 5, column 5, each frame part is a
    // single cell.
    const std::string got = rowText(4, 4, 5) + rowText(4, 6, 6) + rowText(5, 4, 4) +
                            rowText(6, 4, 4) + rowText(6, 6, 6);
    EXPECT_EQ(got, expected[style]) << "style " << style;
    EXPECT_EQ(rowText(5, 5, 6), std::string(" ") + expected[style][3]);
    EXPECT_EQ(rowText(6, 5, 5), std::string(1, expected[style][1]));
  }
}

TEST_F(Box, StyleOutOfRangeIsClampedToAnUnframedPanel) {
  // 5 and -1 are the first values outside the table of styles on either side.
  for (BoxStyle style : {BoxStyle{7}, BoxStyle{5}, BoxStyle{-1}}) {
    display().reset();
    BoxRequest request{.top = 5,
                       .left = 5,
                       .bottom = 6,
                       .right = 9,
                       .style = style,
                       .foreground = BrightWhite,
                       .background = Blue};
    drawBoxAndReset(request);
    EXPECT_EQ(request.style, 0) << style;
    for (int row = 4; row <= 7; ++row) EXPECT_EQ(rowText(row, 4, 10), "       ") << style;
    // A reset screen is blank too, so only the attribute proves that the frame cells were written.
    EXPECT_EQ(display().at(4, 4).attribute, 0x1F);
  }
}

TEST_F(Box, TitleIsShownOnlyWhenItFits) {
  struct Case {
    std::string title;
    std::string topLine;  // row 4, columns 4..12 for an interior of width 7 (columns 5..11)
  };
  // A title needs its length plus 5 to be at most the length of the top line, here 7 + 2 = 9. Four
  // letters give exactly 9 and fit; five give 10, and the line is drawn plain rather than with a
  // shortened title.
  const Case cases[] = {
      {"abcd", "\xDA[abcd]\xC4\xBF"},
      {"ab", "\xDA[ab]\xC4\xC4\xC4\xBF"},
      {"abcde", "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF"},
  };
  for (const Case& c : cases) {
    display().reset();
    drawBox({.top = 5, .left = 5, .bottom = 6, .right = 11, .style = 1, .title = c.title});
    EXPECT_EQ(rowText(4, 4, 12), c.topLine) << c.title;
  }
}

TEST_F(Box, TitleColourAppliesToTheTitleAloneOnTheBoxBackground) {
  BoxRequest request{.top = 5,
                     .left = 5,
                     .bottom = 6,
                     .right = 20,
                     .style = 2,
                     .foreground = Yellow,
                     .background = Red,
                     .titleColor = BrightWhite,
                     .title = "Hi"};
  drawBox(request);
  EXPECT_EQ(rowText(4, 5, 8), "[Hi]");
  EXPECT_EQ(display().at(4, 5).attribute, 0x4E);  // "["
  // The title is written a second time over the finished top line, starting one column after the
  // bracket, so the brackets keep the frame's 0x4E.
  EXPECT_EQ(display().at(4, 6).attribute, 0x4F);
  EXPECT_EQ(display().at(4, 7).attribute, 0x4F);
  EXPECT_EQ(display().at(4, 8).attribute, 0x4E);  // "]"

  // titleColor -1: the title keeps the frame's colours.
  request.titleColor = -1;
  drawBox(request);
  EXPECT_EQ(display().at(4, 6).attribute, 0x4E);
}

// A request kept from box to box keeps its style, colours and title colour; title, shadow
// and explode hold for one box only.
TEST_F(Box, KeptRequestLosesTitleShadowAndExplodeAfterEachBox) {
  BoxRequest request = dialogRequest();
  request.left = 24;
  request.bottom = 16;
  request.shadow = 7;
  request.title = "Note";
  drawBoxAndReset(request);
  EXPECT_TRUE(request.title.empty());
  EXPECT_EQ(request.shadow, 0);
  EXPECT_EQ(request.explode, 0);
  EXPECT_EQ(request.style, 2);
  EXPECT_EQ(request.foreground, Yellow);
  EXPECT_EQ(request.background, Red);
  EXPECT_EQ(request.titleColor, BrightWhite);

  // Drawn again over a cleared screen: no title, no shadow, no animation.
  clearScreen();
  RecordingSink sink;
  display().attach(&sink);
  drawBoxAndReset(request);
  EXPECT_TRUE(sink.frames.empty());
  // The changed interior, rows 13..16 and columns 24..60, widened by the frame.
  EXPECT_EQ(boundsOf(display().cells(), 0x4E), (Rect{12, 23, 17, 61}));
  EXPECT_EQ(rowText(12, 24, 29), "\xCD\xCD\xCD\xCD\xCD\xCD");
  // Column 21 belongs to the shadow strip of a box whose interior starts at 24. A shadow of 7 has
  // the same attribute as a blank cell, so the character is what tells them apart.
  EXPECT_EQ(display().at(14, 21), (ScreenCell{32, 0x07}));
}

TEST_F(Box, ShadowValuesColourOrShadeTheStrips) {
  struct Case {
    std::int16_t shadow;
    bool shade;
    std::uint8_t attribute;
  };
  const Case cases[] = {
      {ShadowBlack, false, 0x00}, {ShadowDim, false, 0x08}, {7, true, 0x07}, {0x70, true, 0x70}};
  for (const Case& c : cases) {
    fillPattern();
    const Display::Cells before = display().cells();
    drawBox({.top = 5, .left = 10, .bottom = 7, .right = 20, .style = 1, .shadow = c.shadow});
    int touched = 0;
    for (int row = 1; row <= kRows; ++row) {
      for (int column = 1; column <= kColumns; ++column) {
        const bool inFrame = row >= 4 && row <= 8 && column >= 9 && column <= 21;
        const bool inShadow = (row >= 5 && row <= 8 && (column == 7 || column == 8)) ||
                              (row == 9 && column >= 7 && column <= 19);
        const ScreenCell was = before[Display::indexOf(row, column)];
        if (inShadow) {
          ++touched;
          // Negative shadow values only recolour and let the old character show through; positive
          // ones replace it with the shade character.
          const std::uint8_t ch = c.shade ? 176 : was.character;
          ASSERT_EQ(display().at(row, column), (ScreenCell{ch, c.attribute}))
              << c.shadow << " at " << row << "," << column;
        } else if (!inFrame) {
          ASSERT_EQ(display().at(row, column), was) << c.shadow << " at " << row << "," << column;
        }
      }
    }
    // Two columns over rows 5..8, plus columns 7..19 of row 9; the count catches a strip that was
    // never reached.
    EXPECT_EQ(touched, 2 * 4 + 13);
  }
}

TEST_F(Box, OneCellInteriorExplodesInOneFrame) {
  RecordingSink sink;
  display().attach(&sink);
  drawBox({.top = 10, .left = 10, .bottom = 10, .right = 10, .style = 1, .explode = -1});
  // Half of a width or height of 1 is 0, so the box starts at its final size, yet the loop draws
  // and presents once before it tests for the end.
  EXPECT_EQ(sink.frames.size(), 1u);
  EXPECT_EQ(rowText(9, 9, 11), "\xDA\xC4\xBF");
  EXPECT_EQ(rowText(10, 9, 11), "\xB3 \xB3");
  EXPECT_EQ(rowText(11, 9, 11), "\xC0\xC4\xD9");
}

TEST_F(Box, DrawBoxHidesTheCursorWithoutMovingIt) {
  placeCursor(23, 1);
  setCursorVisible(true);
  drawBox(dialogRequest());
  EXPECT_FALSE(display().cursor().visible);
  EXPECT_EQ(display().cursor().row, 23);
  EXPECT_EQ(display().cursor().column, 1);
}

TEST_F(Box, CellsOffTheScreenAreNeverWritten) {
  // Frames and shadows that reach past every edge: nothing wraps onto another row.
  fillPattern();
  const Display::Cells before = display().cells();
  drawBox({.top = 5,
           .left = 1,
           .bottom = 6,
           .right = 3,
           .style = 2,
           .explode = -1,
           .shadow = 7,
           .title = "x"});
  for (int row = 1; row <= kRows; ++row) {
    // Column 0 of a row has the same index as column 80 of the row above, so a frame side stored
    // without clipping would land here.
    EXPECT_EQ(display().at(row, 80), before[Display::indexOf(row, 80)]) << row;
  }
  // The title "x" would need 1 + 5 = 6 characters and the top line has 5, so the plain edge is
  // expected.
  EXPECT_EQ(display().at(4, 1).character, 205);  // the frame starts in column 0, off screen

  display().reset();
  drawBox({.top = 1,
           .left = 1,
           .bottom = 25,
           .right = 80,
           .style = 1,
           .foreground = BrightWhite,
           .background = Blue,
           .explode = -1,
           .shadow = ShadowBlack});
  // The interior alone fills the screen; frame and shadow lie wholly outside it, so no frame
  // character or black cell may appear.
  for (const ScreenCell& cell : display().cells()) ASSERT_EQ(cell, (ScreenCell{32, 0x1F}));

  // An inverted rectangle draws nothing and still resets the request.
  display().reset();
  BoxRequest inverted{.top = 9, .left = 5, .bottom = 3, .right = 2, .explode = -1, .title = "t"};
  drawBoxAndReset(inverted);
  for (const ScreenCell& cell : display().cells()) ASSERT_EQ(cell, ScreenCell{});
  EXPECT_TRUE(inverted.title.empty());
  EXPECT_EQ(inverted.explode, 0);
}

TEST_F(Box, RecolourRegionKeepsCharactersAndClips) {
  fillPattern();
  const Display::Cells before = display().cells();
  // Only the low byte 0xAB of the attribute is used, and of the 3 by 4 rectangle just the 2 by 2
  // cells in the bottom right corner are on the screen.
  recolourRegion(24, 79, 26, 82, 0x1AB);
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      ScreenCell expected = before[Display::indexOf(row, column)];
      if (row >= 24 && column >= 79) expected.attribute = 0xAB;
      ASSERT_EQ(display().at(row, column), expected) << row << "," << column;
    }
  }
}

}  // namespace
}  // namespace splintra::screen
