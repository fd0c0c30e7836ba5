#include "screen/text_surface.h"

#include <gtest/gtest.h>

namespace splintra::screen {
namespace {

struct AttributeCase {
  std::int16_t foreground;
  std::int16_t background;
  int expected;
};

TEST(ComposeAttribute, FollowsTheBitRules) {
  const AttributeCase cases[] = {
      {15, 1, 0x1F},  {14, 4, 0x4E}, {15, 4, 0x4F}, {8, 0, 0x08},
      {31, 0, 0x8F},  {7, 9, 0x97},  {15, 17, 0x1F}, {20, 2, 0xA4},
      {0, 0, 0x00},   {47, 0, 0x0F},  // foreground bit 5 and up ignored
  };
  for (const auto& c : cases) {
    EXPECT_EQ(composeAttribute(c.foreground, c.background), c.expected)
        << "fg " << c.foreground << " bg " << c.background;
  }
}

}  // namespace
}  // namespace splintra::screen
