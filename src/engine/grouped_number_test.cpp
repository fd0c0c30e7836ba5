/*
 * Checks the grouping against a table of counts that includes zero, both sides of the first comma
 * and the largest 64-bit value.
 */
#include "engine/grouped_number.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace splintra::engine {
namespace {

TEST(GroupedNumberTest, DigitsGoInGroupsOfThree) {
  const struct {
    std::uint64_t count;
    const char* text;
  } cases[] = {
      {0, "0"},
      {7, "7"},
      {999, "999"},
      {1000, "1,000"},
      {4019, "4,019"},
      {100000, "100,000"},
      {1048576, "1,048,576"},
      {UINT64_MAX, "18,446,744,073,709,551,615"},
  };
  // A failed row does not stop the loop, so the count is streamed to tell which one failed.
  for (const auto& c : cases) EXPECT_EQ(groupedNumber(c.count), c.text) << c.count;
}

}  // namespace
}  // namespace splintra::engine
