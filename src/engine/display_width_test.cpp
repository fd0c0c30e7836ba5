#include "engine/display_width.h"

#include <gtest/gtest.h>

#include <string>

namespace splintra::engine {
namespace {

// Well-formed UTF-8 only, control characters told, and the columns a terminal gives.
TEST(DisplayWidth, Utf8IsCheckedAndMeasuredInColumns) {
  const struct {
    std::string text;
    bool valid;
    bool control;
    std::size_t columns;
  } cases[] = {
      {"", true, false, 0},
      {"Quarterly", true, false, 9},
      {"Caf\xc3\xa9", true, false, 4},               // é as one character
      {"Cafe\xcc\x81", true, false, 4},              // e and a combining acute accent
      {"\xe6\x97\xa5\xe6\x9c\xac", true, false, 4},  // two CJK ideographs
      {"\xea\xb0\x80", true, false, 2},              // a Hangul syllable
      {"\xef\xbc\xa1", true, false, 2},              // a fullwidth A
      {"\xf0\x9f\x98\x80", true, false, 2},          // an emoji, four bytes
      {"\xf0\xa0\x80\x80", true, false, 2},          // an ideograph beyond U+FFFF
      {"a\xe2\x80\x8b"
       "b",
       true, false, 2},                              // a zero-width space
      {"\xe0\xb8\x81\xe0\xb8\xb1", true, false, 1},  // Thai: a consonant and its mark
      {"\xd7\x90", true, false, 1},                  // Hebrew alef
      {"a\tb", true, true, 3},
      {"\x7f", true, true, 1},
      {"\xc2\x9b", true, true, 1},  // C1
      {"\xc3", false, false, 1},    // cut short
      {"\xe6\x97", false, false, 2},
      {"\xc0\xaf", false, false, 2},          // overlong
      {"\xe0\x80\xaf", false, false, 3},      // overlong
      {"\xed\xa0\x80", false, false, 3},      // a surrogate
      {"\xf4\x90\x80\x80", false, false, 4},  // beyond U+10FFFF
      {"\xff", false, false, 1},
      {"\x80"
       "a",
       false, false, 2},  // a lone continuation byte
  };
  for (const auto& c : cases) {
    const Utf8Text text = examineUtf8(c.text);
    EXPECT_EQ(text.valid, c.valid) << testing::PrintToString(c.text);
    EXPECT_EQ(text.control, c.control) << testing::PrintToString(c.text);
    EXPECT_EQ(text.columns, c.columns) << testing::PrintToString(c.text);
  }
}

}  // namespace
}  // namespace splintra::engine
