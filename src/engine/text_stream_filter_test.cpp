#include "engine/text_stream_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "testing/line_model.h"

namespace splintra::engine {
namespace {

using namespace std::string_literals;

// The stream fed to the filter `piece` bytes at a time, as reads would bring it.
std::string filtered(TextStreamFilter& filter, const std::string& stream, std::size_t piece) {
  std::string kept;
  for (std::size_t at = 0; at < stream.size() && !filter.ended(); at += piece) {
    kept += filter.pass(std::string_view(stream).substr(at, piece));
  }
  if (!filter.ended()) kept += filter.finish();
  return kept;
}

std::string filtered(const std::string& stream, std::size_t piece) {
  TextStreamFilter filter;
  return filtered(filter, stream, piece);
}

// The copy has the lines of the text, whatever the NULs and the Ctrl-Z, and nothing after
// the Ctrl-Z or of the NULs that change nothing.
TEST(TextStreamFilter, KeepsTheLinesOfTheTextAndNoMore) {
  const struct {
    std::string stream;
    std::size_t kept;  // bytes of the copy
  } cases[] = {
      {"a\r\n\x1a" + std::string(1000, 'y'), 3},
      {std::string(100000, '\0'), 1},  // one empty line
      {"", 0},
      {"ab\0\0cd\r\n"s, 6},
      {"a\r\0\nb"s, 5},           // the NUL keeps CR and LF apart
      {"a\n\0\rb"s, 5},           // and an ordinary LF from the CR
      {"a\r\n\0\0\0"s, 4},        // a last line of NULs alone
      {"a\r\n\0\0\x1a\r\n"s, 4},  // the same, ended by Ctrl-Z
      {"abc\0\0\0"s, 3},          // NULs at the end of a line: nothing
      {"\0\0abc\0\r\0x\0"s, 5},
  };
  for (const auto& c : cases) {
    const auto lines = reference::modelLines(c.stream).lines;
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, c.stream.size() + 1}) {
      const std::string copy = filtered(c.stream, piece);
      EXPECT_EQ(reference::modelLines(copy).lines, lines)
          << testing::PrintToString(c.stream) << " piece " << piece;
      EXPECT_EQ(copy.size(), c.kept) << testing::PrintToString(c.stream) << " piece " << piece;
    }
  }
}

// Under the Linux rules every byte is kept, Ctrl-Z too, up to the first NUL: there the
// stream ends as binary, at the NUL's offset.
TEST(TextStreamFilter, UnderTheLinuxRulesKeepsAllUpToANul) {
  const struct {
    std::string stream;
    std::size_t kept;  // bytes of the copy, before the NUL if any
    bool binary;
  } cases[] = {
      {"a\r\n\x1a" + std::string(1000, 'y'), 1004, false},
      {"", 0, false},
      {"\0abc"s, 0, true},
      {"ab\r\ncd\0\0ef"s, 6, true},
      {std::string(300, 'x') + "\0"s, 300, true},
  };
  for (const auto& c : cases) {
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, c.stream.size() + 1}) {
      TextStreamFilter filter(LineRules::Linux);
      const std::string copy = filtered(filter, c.stream, piece);
      EXPECT_EQ(copy, c.stream.substr(0, c.kept))
          << testing::PrintToString(c.stream) << " piece " << piece;
      EXPECT_EQ(filter.binary(), c.binary) << testing::PrintToString(c.stream);
      if (c.binary) {
        EXPECT_EQ(filter.nulOffset(), c.kept) << testing::PrintToString(c.stream);
      }
    }
  }
}

}  // namespace
}  // namespace splintra::engine
