#pragma once
// Framed boxes: a filled rectangle with a frame in one of five styles, an optional title in
// the top frame line, a shadow to the lower left and the explode animation.

#include <cstdint>
#include <string>

#include "screen/text_surface.h"

namespace splintra::screen {

// 0 unframed, 1 single line, 2 double line, 3 double sides with single top and bottom,
// 4 single sides with double top and bottom.
using BoxStyle = std::int16_t;

inline constexpr std::int16_t ShadowNone = 0;
inline constexpr std::int16_t ShadowBlack = -1;
inline constexpr std::int16_t ShadowDim = -2;

struct BoxRequest {
  // The interior, inclusive; the frame lies one row and one column outside it.
  std::int16_t top = 0;
  std::int16_t left = 0;
  std::int16_t bottom = 0;
  std::int16_t right = 0;
  BoxStyle style = 0;  // outside 0..4 the box is drawn unframed, as style 0
  ColorIndex foreground = White;
  ColorIndex background = Black;
  std::int16_t explode = 0;  // -1: grow from the centre
  // ShadowNone, ShadowBlack, ShadowDim, or 1..255: shade characters in that attribute byte.
  std::int16_t shadow = ShadowNone;
  ColorIndex titleColor = -1;  // -1: the title in the frame's colours
  std::string title{};         // "{}": a designated initializer may leave it out unwarned
};

// Draws the box (see BoxRequest), hiding the cursor. With explode set, every frame of the
// animation is presented (FrameMoment::AnimationStep) as soon as it is drawn. Cells off the
// screen are never written. The request is not changed.
void drawBox(const BoxRequest& request);

// For a request kept from one box to the next: draws it as drawBox does, then leaves in it
// only what holds for the next box. A style outside 0..4 becomes 0; the title is emptied
// and the shadow and explode are set to 0; the interior, the colours and titleColor stay.
void drawBoxAndReset(BoxRequest& request);

// Gives every cell of the rectangle (1-based, inclusive) the attribute's low byte, leaving
// the characters as they are. Cells off the screen are left alone.
void recolourRegion(int top, int left, int bottom, int right, int attribute);

}  // namespace splintra::screen
