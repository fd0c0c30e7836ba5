#include "engine/line_spans.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "files/text_file.h"

namespace splintra::engine {
namespace {

// Every line of each text, noted and kept, is given back with the same text, end and
// gap: the lines kept by their end alone and those kept aside alike.
TEST(LineSpans, GiveBackWhereEveryLineLay) {
  using namespace std::string_literals;
  const std::string texts[] = {
      std::string("one\r\ntwo\r\n\r\nthree"),
      std::string("lf\nonly\n\nend\n"),
      std::string("lone\rcr\r\rx"),
      "\0\0lead\r\nmid\0dle\r\ntrail\0\0\r\n\0\0\r\n"s,
      std::string("a\n\rb\r\n") + std::string(70000, '\0') + "c\r\n",
      std::string("last\x1a"
                  "after"),
  };
  for (const LineRules rules : {LineRules::Dos, LineRules::Linux}) {
    for (const std::string& text : texts) {
      // A NUL is binary under the Linux rules: no lines.
      if (rules == LineRules::Linux && text.find('\0') != std::string::npos) continue;
      auto input = files::TextInput::fromMemory("t", text.data(), text.size(), text.size());
      const auto* base = reinterpret_cast<const std::uint8_t*>(text.data());
      std::vector<LineSpan> noted;
      LineSpans kept;
      while (!atTextEnd(input, rules)) {
        noted.push_back(skipTextLineNoting(input, base, rules));
        kept.push_back(noted.back());
      }
      ASSERT_EQ(kept.size(), noted.size());
      for (std::size_t i = 0; i < noted.size(); ++i) {
        const LineSpan got = kept[i];
        SCOPED_TRACE(::testing::Message()
                     << "line " << i + 1 << " of " << ::testing::PrintToString(text));
        EXPECT_EQ(std::string_view(text).substr(got.start, got.length),
                  std::string_view(text).substr(noted[i].start, noted[i].length));
        EXPECT_EQ(got.end, noted[i].end);
        EXPECT_EQ(kept.end(i), noted[i].end);
        EXPECT_EQ(got.length, noted[i].length);
        EXPECT_EQ(got.gapped, noted[i].gapped);
      }
    }
  }
}

}  // namespace
}  // namespace splintra::engine
