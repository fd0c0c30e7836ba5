#pragma once
// Texts of the main screen fixed when the program is built (CMake cache variables
// SPLINTRA_SUBTITLE_LINE and SPLINTRA_ADVERT_LINE_1 .. _7).

#include <array>
#include <string_view>

namespace splintra::ui {

inline constexpr int kAdvertLineCount = 7;

// Shown on row 4 from column 27.
std::string_view subtitleLine();

// The seven advertisement lines, first to last.
const std::array<std::string_view, kAdvertLineCount>& advertLines();

}  // namespace splintra::ui
