/*
 * Hands out the build's text macros as string views, so callers need not include the values
 * header.
 */
#include "ui/build_settings.h"

#include "ui/build_settings_values.h"

namespace splintra::ui {

std::string_view subtitleLine() {
  return SPLINTRA_SUBTITLE_LINE_TEXT;
}

const std::array<std::string_view, kAdvertLineCount>& advertLines() {
  // Static, so the returned reference stays valid after the call.
  static constexpr std::array<std::string_view, kAdvertLineCount> lines{
      SPLINTRA_ADVERT_LINE_1_TEXT, SPLINTRA_ADVERT_LINE_2_TEXT, SPLINTRA_ADVERT_LINE_3_TEXT,
      SPLINTRA_ADVERT_LINE_4_TEXT, SPLINTRA_ADVERT_LINE_5_TEXT, SPLINTRA_ADVERT_LINE_6_TEXT,
      SPLINTRA_ADVERT_LINE_7_TEXT,
  };
  return lines;
}

}  // namespace splintra::ui
