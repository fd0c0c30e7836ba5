#include "files/wildcard.h"

#include <gtest/gtest.h>

namespace splintra::files {
namespace {

TEST(WildcardTest, MatchesByTheElevenPositionsOfADosEntry) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      // A prefix of five and *.ASC: the name field is ABCDE???.
      {"ABCDE*.ASC", "ABCDE.ASC", true},
      {"ABCDE*.ASC", "ABCDE001.ASC", true},
      {"ABCDE*.ASC", "ABCDEXYZ.ASC", true},
      {"ABCDE*.ASC", "ABCD001.ASC", false},
      {"ABCDE*.ASC", "ABCDE001.TXT", false},
      {"ABC*.ASC", "ABCNOTES.TXT", false},
      // Letter case does not count, on either side.
      {"abc*.asc", "Abc001.aSc", true},
      // A "?" also matches a position a shorter name leaves empty.
      {"ABC?????.A??", "ABC.A", true},
      {"ABC?", "ABC", true},
      {"ABC?", "ABCDE", false},
      // No dot: the extension field is blank, so only names without one match.
      {"*", "README", true},
      {"*", "README.TXT", false},
      {"*.*", "README", true},
      {"*.*", "A.B", true},
      // Characters beyond a field and after a "*" are dropped.
      {"ABCDEFGHIJ.TXTX", "ABCDEFGH.TXT", true},
      {"A*Z.TXT", "AB.TXT", true},
      {"*X.TXT", "AB.TXT", true},
      // The pattern splits at its first dot.
      {"A.B.C", "A.B", false},
      // Exact names.
      {"ABC001.ASC", "ABC001.ASC", true},
      {"ABC001.ASC", "ABC001.AS", false},
      {"ABC001.ASC", "ABC0011.ASC", false},
      // An empty pattern has blank fields and matches no name.
      {"", "A", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dosWildcardMatch(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
  }
}

TEST(WildcardTest, NamesDosCouldNotHoldNeverMatch) {
  const struct {
    const char* name;
    bool dosName;
  } cases[] = {
      {"A", true},
      {"ABCDEFGH.TXT", true},
      {"A1!#$%&'.()-", true},
      {"@^_`{}~", true},
      {"abc001.asc", true},
      {"", false},
      {"ABCDEFGHI", false},      // nine characters would be cut to eight
      {"ABCDEFGHI.TXT", false},  // ... and so be deleted under another name
      {"ABC.TEXT", false},
      {"ABC.", false},
      {".ABC", false},  // hidden, and no name part
      {".", false},
      {"..", false},
      {"A.B.C", false},
      {"AB C.TXT", true},    // a page file of the prefix "AB C"
      {" AB001.ASC", true},  // ... and of " AB"
      {"A B", true},
      {"AB .ASC", true},
      {"A B ", false},      // a trailing blank is no part of a name
      {"    .ASC", false},  // blanks alone
      {"ABC.TX ", false},
      {"ABC.T X", false},  // no blank in the extension
      {"A*B", false},
      {"A?B", false},
      {"A+B", false},
      {"A[B]", false},
      {"\xC3\xA9.TXT", false},  // a letter outside ASCII
      {"A\tB", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isDosName(c.name), c.dosName) << '"' << c.name << '"';
    EXPECT_EQ(dosWildcardMatch("*.*", c.name), c.dosName) << '"' << c.name << '"';
  }
}

TEST(WildcardTest, FieldsAreUpperCasedAndBlankPadded) {
  const DosFields fields = dosFields("ab*.t");
  EXPECT_EQ(std::string(fields.begin(), fields.end()), "AB??????T  ");
  const DosFields bare = dosFields("x");
  EXPECT_EQ(std::string(bare.begin(), bare.end()), "X          ");
}

}  // namespace
}  // namespace splintra::files
