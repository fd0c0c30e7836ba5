#include "files/printable_name.h"

#include <gtest/gtest.h>

#include <string>

namespace splintra::files {
namespace {

TEST(PrintableNameTest, PrintableUtf8StaysAsItIsAndTheRestIsQuotedWithEscapes) {
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"REPORT.TXT", "REPORT.TXT"},
      {"my notes 'v2'\\x.txt", "my notes 'v2'\\x.txt"},    // no control byte: no quotes
      {"\xc3\xa9t\xc3\xa9.txt", "\xc3\xa9t\xc3\xa9.txt"},  // UTF-8, up to four bytes
      {"\xe2\x82\xac\xf0\x9f\x93\x84", "\xe2\x82\xac\xf0\x9f\x93\x84"},
      {"", ""},
      {"a\nb.txt", "$'a\\nb.txt'"},
      {"x\x1b]0;TITLE\x07.txt", "$'x\\e]0;TITLE\\a.txt'"},
      {"\t\r\b\f\v", "$'\\t\\r\\b\\f\\v'"},
      {std::string("a\0b", 3), "$'a\\x00b'"},
      {"del\x7f", "$'del\\x7f'"},
      // Within the quotes, the backslash and the quote are escaped.
      {"it's\n\\", "$'it\\'s\\n\\\\'"},
      // Not UTF-8: each stray byte on its own; a valid character around them stays.
      {"\xff.txt", "$'\\xff.txt'"},
      {"caf\xe9 \xc3\xa9", "$'caf\\xe9 \xc3\xa9'"},
      {"\xc3", "$'\\xc3'"},                             // cut short
      {"\xc0\xaf", "$'\\xc0\\xaf'"},                    // overlong
      {"\xed\xa0\x80", "$'\\xed\\xa0\\x80'"},           // a surrogate
      {"\xf4\x90\x80\x80", "$'\\xf4\\x90\\x80\\x80'"},  // past U+10FFFF
      // U+009B, which a terminal may take as the start of a sequence.
      {"a\xc2\x9b"
       "2J",
       "$'a\\xc2\\x9b2J'"},
      {"\xc2\xa0", "\xc2\xa0"},  // U+00A0 is printable
  };
  for (const auto& c : cases) EXPECT_EQ(printableName(c.name), c.shown) << c.shown;
}

}  // namespace
}  // namespace splintra::files
