/*
 * Checks enterField by feeding it scripted keys and looking at the returned value and the display.
 * The parameterized cases cover case folding, full fields and refused keys; the layout test covers
 * where a field is painted and that its neighbours stay untouched. Both queue the whole script
 * first, because enterField reads keys until one ends the edit.
 */
#include "ui/input_form.h"

#include <gtest/gtest.h>

#include "testing/file_helpers.h"
#include "testing/scratch_directory.h"
#include "testing/screen_fixtures.h"

namespace splintra::ui {
namespace {

using namespace test;
namespace keys = keyboard::keys;

// keys holds the whole input, with the key that ends the edit; bells is the number of beeps
// expected by then.
struct FieldCase {
  const char* name;
  FormField field;
  std::vector<KeyCode> keys;
  std::string value;
  int bells;
};

std::vector<KeyCode> typed(std::string_view text, KeyCode last = keys::Enter) {
  std::vector<KeyCode> k;
  for (char c : text) k.push_back(keys::character(static_cast<unsigned char>(c)));
  k.push_back(last);
  return k;
}

class EnterFieldTest : public ::testing::TestWithParam<FieldCase> {
 protected:
  void SetUp() override { startFreshProgram(script); }
  void TearDown() override { endFreshProgram(); }
  FlowScript script;
};

TEST_P(EnterFieldTest, GivesTheTextAsTypedWithPathAndPrefixUpperCased) {
  for (const KeyCode& key : GetParam().keys) script.key(key);
  EXPECT_EQ(enterField(GetParam().field), GetParam().value);
  EXPECT_EQ(screen::display().bellsRung(), GetParam().bells);
  // Nothing left over shows that the edit went on to its ending key, also past refused ones: 41
  // letters and Enter are 42 keys.
  EXPECT_EQ(script.remaining(), 0u);
  EXPECT_FALSE(screen::display().cursor().visible);
}

// Joins key lists, so {a, 130} + typed("b") plays a, 130, b, Enter.
std::vector<KeyCode> operator+(std::vector<KeyCode> a, const std::vector<KeyCode>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EnterFieldTest,
    ::testing::Values(
        FieldCase{"EmptyPath", FormField::Path, typed(""), "", 0},
        FieldCase{"PathUpperCased", FormField::Path, typed("c:\\docs\\report.txt"),
                  "C:\\DOCS\\REPORT.TXT", 0},
        FieldCase{"EscapeKeepsTheText", FormField::Path, typed("a b", keys::Escape), "A B", 0},
        FieldCase{"PathOfFortyThenABeep", FormField::Path, typed(std::string(41, 'q')),
                  std::string(40, 'Q'), 1},
        FieldCase{"PrefixUpperCased", FormField::Prefix, typed("abc"), "ABC", 0},
        FieldCase{"PrefixSixthCharacterBeeps", FormField::Prefix, typed("abcdef"), "ABCDE", 1},
        FieldCase{"PrefixKeepsBlanks", FormField::Prefix, typed(" a "), " A ", 0},
        FieldCase{"PrefixKeepsWildcards", FormField::Prefix, typed("a*?"), "A*?", 0},
        FieldCase{"OnlyAsciiLettersChange", FormField::Prefix, typed("z{`@"), "Z{`@", 0},
        FieldCase{"TagKeepsItsCase", FormField::Tag, typed("Quarterly Mix"), "Quarterly Mix", 0},
        FieldCase{"HighCodesRefusedWithABeep", FormField::Tag,
                  std::vector<KeyCode>{keys::character('a'), keys::character(130)} + typed("b"),
                  "ab", 1}),
    [](const auto& test) { return std::string(test.param.name); });

// Each field starts empty at its own cell, painted in white on blue, whatever it showed.
TEST(EnterFieldLayoutTest, FieldStartsEmptyAtItsCell) {
  struct Expect {
    FormField field;
    int row, column, width;
  };
  // Written out instead of taken from fieldLayout, so a change of the layout there shows up as a
  // failure.
  const Expect fields[] = {
      {FormField::Path, 10, 6, 40}, {FormField::Prefix, 11, 46, 5}, {FormField::Tag, 12, 33, 30}};
  for (const auto& f : fields) {
    screen::display().reset();
    keyboard::fieldSettings() = keyboard::FieldSettings{};
    // The row is filled with # so that stale cells inside the field and paint outside it both
    // show.
    for (int c = 1; c <= 80; ++c) screen::display().at(f.row, c) = screen::ScreenCell{'#', 0x07};
    FlowScript script;
    script.mark("empty").type("ab").mark("typed").enter();
    keyboard::setKeySource(&script);
    enterField(f.field);
    // script ends with this round, so the key source must not keep pointing at it.
    keyboard::setKeySource(nullptr);

    const Snapshot& empty = script.at("empty");
    EXPECT_EQ(empty.text(f.row, f.column, f.column + f.width - 1),
              filled("", static_cast<std::size_t>(f.width)));
    EXPECT_EQ(empty.attributes(f.row, f.column, f.column + f.width - 1), repeated(kPanel, f.width));
    // The cells on both sides of the field: for the path, in columns 6 to 45, these are 5 and 46.
    EXPECT_EQ(empty.at(f.row, f.column - 1).character, '#');
    EXPECT_EQ(empty.at(f.row, f.column + f.width).character, '#');
    EXPECT_EQ(empty.cursor.row, f.row);
    EXPECT_EQ(empty.cursor.column, f.column);
    EXPECT_TRUE(empty.cursor.visible);
    EXPECT_EQ(script.at("typed").text(f.row, f.column, f.column + 2), "ab ");
  }
  screen::display().reset();
}

}  // namespace
}  // namespace splintra::ui
