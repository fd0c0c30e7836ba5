#pragma once
// The one message box of the screens: a double-framed yellow-on-red box that grows from
// the centre over the form, five lines of text, one key, and the screen restored under it.

#include <array>
#include <string_view>

#include "ui/main_screen.h"

namespace splintra::ui {

using MessageText = std::array<std::string_view, 5>;

// The texts of the three boxes, rows 13 to 17 from column 20.
extern const MessageText PathNotFoundText;
extern const MessageText OverwriteText;
extern const MessageText TooLargeText;

// The region a box covers with its frame.
inline constexpr int kBoxRegionTop = 12;
inline constexpr int kBoxRegionLeft = 19;
inline constexpr int kBoxRegionBottom = 18;
inline constexpr int kBoxRegionRight = 61;

enum class OverwriteAnswer { Yes, No };
enum class TooLargeAnswer { EndProgram, Reselect };

// Any key dismisses it; the prompts and the advertisement rows come back.
void showPathNotFound(DrawingState& drawing);

// The box goes with the first key; the answer is the first Y, y, N or n.
OverwriteAnswer askOverwrite(DrawingState& drawing);

// X or x: EndProgram with the box still shown. Any other key: the box removed, Reselect.
// Either way the examination's count on row 10 is blanked first.
TooLargeAnswer showTooLarge(DrawingState& drawing);

}  // namespace splintra::ui
