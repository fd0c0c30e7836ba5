#pragma once
// The three colour pairs of the operator screens and the one way the screens place a text.

#include <string_view>

#include "screen/text_surface.h"

namespace splintra::ui {

struct ColorPair {
  screen::ColorIndex foreground;
  screen::ColorIndex background;
};

// Both panels, the title block, the advertisement lines, prompts, processing texts,
// counts and the form's fields.
inline constexpr ColorPair PanelColors{screen::BrightWhite, screen::Blue};
// Row 24, except the highlighted letters and the deletion lines.
inline constexpr ColorPair StatusColors{screen::BrightWhite, screen::Red};
// Y and N of the closing question, the deletion lines and the message boxes.
inline constexpr ColorPair HighlightColors{screen::Yellow, screen::Red};

inline void printIn(std::string_view text, int row, int column, ColorPair colors) {
  screen::printAt(text, row, column, colors.foreground, colors.background);
}

inline screen::TextAttribute attributeOf(ColorPair colors) {
  return screen::composeAttribute(colors.foreground, colors.background);
}

}  // namespace splintra::ui
