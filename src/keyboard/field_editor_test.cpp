/*
 * Plays scripted keys through editField and checks the buffer, length, exit code, bells and cursor
 * it leaves behind. The fixture resets the display, settings and insert state that the tests
 * share, and attaches a sink that logs the cursor at each presented frame. Tests of keys, word
 * moves, exit codes and length bounds go through edit(), which runs one field and returns an
 * Outcome; tests of drawing, defaults or consecutive fields call editField directly. Since waitKey
 * presents a frame before it reads a key, a logged frame shows the state that key met, and its
 * effect appears only in the next one.
 */
#include "keyboard/field_editor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keyboard/key_codes.h"
#include "keyboard/key_wait.h"
#include "screen/display.h"
#include "screen/text_surface.h"
#include "testing/scripted_keys.h"

namespace splintra::keyboard {
namespace {

using test::ScriptedKeys;
using test::ScriptItem;

using ::testing::ElementsAreArray;

constexpr int kRow = 10;
constexpr int kColumn = 6;

// Snapshots the cursor every time a frame is presented, i.e. before every key wait.
class CursorLog : public screen::FrameSink {
 public:
  void present(const screen::Display& display, screen::FrameMoment) override {
    // The cursor state is copied into the log, so later moves of the live cursor do not alter an
    // entry.
    frames.push_back(display.cursor());
  }
  std::vector<screen::CursorState> frames;
};

// With both bells on by default, an expected count of 0 shows that the editor stayed silent by its
// own rules, except where a case turns a bell off.
struct Options {
  bool insert = false;
  // 39 = 1 + 2 + 4 + 32: letters, digits, other ASCII and blank. It leaves out 16, the codes
  // 128..255.
  std::int16_t classes = 39;
  std::int16_t mustFill = 0;
  std::int16_t exitOnOtherKeys = 0;
  std::int16_t beepOnInvalid = -1;
  std::int16_t beepWhenFull = -1;
};

struct Outcome {
  std::string buffer;
  int length = 0;
  int cursor = 0;  // cursor index when the edit ended
  int exitCode = 0;
  int bells = 0;
  std::vector<int> trail;  // cursor index at every key wait
};

class FieldEditorTest : public ::testing::Test {
 protected:
  // Display, settings and insert state outlive a test, so each gets a known value here; otherwise
  // an Insert key in one test would change how the next one types.
  void SetUp() override {
    screen::display().reset();
    screen::display().attach(&log_);
    fieldSettings() = FieldSettings{};
    setInsertState(false);
  }
  // The display and the key source refer to objects owned by the test, such as log_, so both are
  // detached before the fixture goes away.
  void TearDown() override {
    setKeySource(nullptr);
    screen::display().attach(nullptr);
  }

  // Edits `initial` (its size is the width) holding a text of `length` at row 10, column 6.
  Outcome edit(std::string initial, int length, std::vector<ScriptItem> script,
               const Options& options = {}, int column = kColumn) {
    ScriptedKeys keys;
    for (const auto& item : script) keys.add(item);
    setKeySource(&keys);
    // Set on every call, since a table loop runs many edits under one SetUp and an Insert or
    // Ctrl+V in one case would otherwise carry into the next.
    setInsertState(options.insert);
    configureField(" ", options.exitOnOtherKeys, options.beepOnInvalid, options.beepWhenFull, 0);
    screen::placeCursor(kRow, column);
    // Dropping earlier frames makes the trail start at this edit's first key wait.
    log_.frames.clear();
    // The display's counter is not reset between the edits of a table, so this edit's bells are
    // the difference between two readings.
    const int bellsBefore = screen::display().bellsRung();

    Outcome out;
    // editField updates the length through a reference, so the Outcome's own field is passed to
    // it, while `initial`, a copy, serves as the buffer being edited.
    out.length = length;
    out.exitCode = editField(initial, out.length, options.classes, options.mustFill, 0x1F);
    out.buffer = initial;
    // Read after the return: the editor puts back the cursor's shape and visibility, but the
    // position stays where the edit ended.
    out.cursor = screen::display().cursor().column - column;
    out.bells = screen::display().bellsRung() - bellsBefore;
    for (const auto& f : log_.frames) out.trail.push_back(f.column - column);
    // An edit that ends too early leaves keys over. One that runs on past the script makes the
    // source throw, as KeySource asks of scripted sources.
    EXPECT_EQ(keys.remaining(), 0u) << "keys left over after the edit ended";
    return out;
  }

  CursorLog log_;
};

const KeyCode kEnter = keys::Enter;
// Character 17 with scan code 16. It acts as a prefix: followed by Ctrl+S, Ctrl+D or Ctrl+Y it
// means home, end or clear to the end.
const KeyCode kCtrlQ = keys::ctrl('q');

// An edit begins with the cursor just after the text, at index `length`. For "abc  " with length
// 3, two Lefts bring it to 1, X replaces b and the cursor ends at 2, giving "aXc  " with the
// length still 3. In insert mode the same keys give "aXbc " and length 4.
struct EditCase {
  const char* name;
  std::string initial;
  int length;
  std::vector<ScriptItem> keys;
  // Compared at full width, so the blanks after the text are checked as well.
  std::string buffer;
  int wantLength;
  int wantCursor;
  int bells;
  Options options = {};
};

TEST_F(FieldEditorTest, KeyTable) {
  // Code 130 falls in class 16, which the default mask 39 lacks. The same key therefore serves as
  // a refused one and, with the mask set to 16, as an accepted one stored as \x82.
  const KeyCode eAcute{130, 0};
  // The order of the editor's checks decides the bell. With an empty mask a character is dropped
  // in silence although beepOnInvalid is on, but with the cursor at the width the full test comes
  // first and beepWhenFull rings. In insert mode a character typed inside a full field is dropped
  // without a bell, while one typed after its end rings. With digits only, "a1-2 " stores 12 and
  // rings three times: for a, for - and for the blank.
  const EditCase cases[] = {
      // Typing, overwrite mode.
      {"six letters into five cells", "     ", 0, {"abcdef", kEnter}, "abcde", 5, 5, 1},
      {"six letters, no bell when full",
       "     ",
       0,
       {"abcdef", kEnter},
       "abcde",
       5,
       5,
       0,
       {.beepWhenFull = 0}},
      {"overwrite in the middle",
       "abc  ",
       3,
       {keys::Left, keys::Left, "X", kEnter},
       "aXc  ",
       3,
       2,
       0},
      // Typing, insert mode.
      {"insert in the middle",
       "abc  ",
       3,
       {keys::Left, keys::Left, "X", kEnter},
       "aXbc ",
       4,
       2,
       0,
       {.insert = true}},
      {"insert into a full field drops silently",
       "abcde",
       5,
       {keys::Home, "X", kEnter},
       "abcde",
       5,
       0,
       0,
       {.insert = true}},
      {"insert after a full field beeps",
       "abcde",
       5,
       {"X", kEnter},
       "abcde",
       5,
       5,
       1,
       {.insert = true}},
      // Character classes.
      {"classes 39 take - : \\ . and blank", "     ", 0, {"-:\\. ", kEnter}, "-:\\. ", 5, 5, 0},
      {"classes 39 refuse 130 with the bell", "ab   ", 2, {eAcute, kEnter}, "ab   ", 2, 2, 1},
      {"refused silently without beepOnInvalid",
       "ab   ",
       2,
       {eAcute, kEnter},
       "ab   ",
       2,
       2,
       0,
       {.beepOnInvalid = 0}},
      {"empty mask drops silently",
       "     ",
       0,
       {"a1 ", eAcute, kEnter},
       "     ",
       0,
       0,
       0,
       {.classes = 0}},
      {"only the low 8 bits of the mask count",
       "     ",
       0,
       {"a", kEnter},
       "     ",
       0,
       0,
       0,
       {.classes = 0x100}},
      {"high codes only", "     ", 0, {"a", eAcute, kEnter}, "\x82    ", 1, 1, 1, {.classes = 16}},
      {"digits only", "     ", 0, {"a1-2 ", kEnter}, "12   ", 2, 2, 3, {.classes = 2}},
      {"full test comes before the class test",
       "ab",
       2,
       {"c", kEnter},
       "ab",
       2,
       2,
       1,
       {.classes = 0}},
      // Deleting.
      {"backspace in the middle",
       "abcd ",
       4,
       {keys::Left, keys::Backspace, kEnter},
       "abd  ",
       3,
       2,
       0},
      {"ctrl+backspace as backspace", "abcd ", 4, {keys::CtrlBackspace, kEnter}, "abc  ", 3, 3, 0},
      {"backspace at 0 beeps", "ab   ", 2, {keys::Home, keys::Backspace, kEnter}, "ab   ", 2, 0, 1},
      {"delete in the middle", "abcd ", 4, {keys::Home, keys::Delete, kEnter}, "bcd  ", 3, 0, 0},
      {"ctrl+g as delete",
       "abcd ",
       4,
       {keys::Home, keys::Right, keys::ctrl('g'), kEnter},
       "acd  ",
       3,
       1,
       0},
      {"no-ops at the ends are silent",
       "ab   ",
       2,
       {keys::Right, keys::Delete, keys::Home, keys::Left, kEnter},
       "ab   ",
       2,
       0,
       0},
      // Moving.
      {"ctrl+s and ctrl+d move one place",
       "abc  ",
       3,
       {keys::ctrl('s'), keys::ctrl('s'), keys::ctrl('d'), kEnter},
       "abc  ",
       3,
       2,
       0},
      {"ctrl+q ctrl+s goes home", "abc  ", 3, {kCtrlQ, keys::ctrl('s'), kEnter}, "abc  ", 3, 0, 0},
      {"ctrl+q ctrl+d goes to the end",
       "abc  ",
       3,
       {keys::Home, kCtrlQ, keys::ctrl('d'), kEnter},
       "abc  ",
       3,
       3,
       0},
      {"ctrl+q then a letter types it, ctrl+s then moves left",
       "ab   ",
       2,
       {kCtrlQ, "x", keys::ctrl('s'), kEnter},
       "abx  ",
       3,
       2,
       0},
      {"a second ctrl+q keeps the prefix",
       "abc  ",
       3,
       {kCtrlQ, kCtrlQ, keys::ctrl('s'), kEnter},
       "abc  ",
       3,
       0,
       0},
      {"ctrl+q before an extended key",
       "abc  ",
       3,
       {kCtrlQ, keys::Left, keys::ctrl('s'), kEnter},
       "abc  ",
       3,
       1,
       0},
      // Clearing to the end.
      {"ctrl+end",
       "ABCDE",
       5,
       {keys::Home, keys::Right, keys::Right, keys::CtrlEnd, kEnter},
       "AB   ",
       2,
       2,
       0},
      {"ctrl+q ctrl+y",
       "ABCDE",
       5,
       {keys::Home, keys::Right, kCtrlQ, keys::ctrl('y'), kEnter},
       "A    ",
       1,
       1,
       0},
      {"ctrl+y alone is refused",
       "ABCDE",
       5,
       {keys::Home, keys::ctrl('y'), kEnter},
       "ABCDE",
       5,
       0,
       1},
      // Refused keys.
      {"tab, up, f1, page down, ctrl+e refused",
       "ab   ",
       2,
       {keys::Tab, keys::Up, keys::function(1), keys::PageDown, keys::ctrl('e'), keys::ctrl('c'),
        kEnter},
       "ab   ",
       2,
       2,
       6},
      {"control codes without a use are refused",
       "ab   ",
       2,
       {keys::ctrl('b'), keys::ctrl('z'), KeyCode{10, 36}, kEnter},
       "ab   ",
       2,
       2,
       3},
      // Insert state.
      {"ctrl+v switches to insert mode",
       "abc  ",
       3,
       {keys::Home, keys::ctrl('v'), "X", kEnter},
       "Xabc ",
       4,
       1,
       0},
      {"insert key switches to insert mode",
       "abc  ",
       3,
       {keys::Home, keys::Insert, "X", kEnter},
       "Xabc ",
       4,
       1,
       0},
      {"insert key switches back to overwrite",
       "abc  ",
       3,
       {keys::Home, keys::Insert, "X", kEnter},
       "Xbc  ",
       3,
       1,
       0,
       {.insert = true}},
      // Ending.
      {"mustFill refuses enter until full",
       "   ",
       0,
       {"ab", kEnter, "c", kEnter},
       "abc",
       3,
       3,
       1,
       {.mustFill = -1}},
      {"mustFill refuses an ending extended key",
       "   ",
       0,
       {"ab", keys::Up, "c", kEnter},
       "abc",
       3,
       3,
       1,
       {.mustFill = -1, .exitOnOtherKeys = -1}},
  };
  for (const auto& c : cases) {
    // Names the row in a failure message, since the rows share the checks below.
    SCOPED_TRACE(c.name);
    const Outcome out = edit(c.initial, c.length, c.keys, c.options);
    EXPECT_EQ(out.buffer, c.buffer);
    EXPECT_EQ(out.length, c.wantLength);
    EXPECT_EQ(out.cursor, c.wantCursor);
    // Each row's script ends with Enter and a refused key must not end the edit, so 13 is expected
    // throughout.
    EXPECT_EQ(out.exitCode, 13);
    EXPECT_EQ(out.bells, c.bells);
  }
}

// Checks the whole path and not just its end point. In "AB CD" the cursor starts at 5; word left
// goes to 3 and then 0, word right back to 3 and then to 5, the end of the text. A move at either
// end stays put, which is why the three-word case repeats 0 and 13.
TEST_F(FieldEditorTest, WordMoves) {
  struct Case {
    const char* text;
    std::vector<ScriptItem> keys;
    std::vector<int> trail;  // cursor index before each key, the first at the end of the text
  };
  // Ctrl+A and Ctrl+F must move by words just as Ctrl+Left and Ctrl+Right do, so the cases mix the
  // two pairs.
  const KeyCode kCtrlA = keys::ctrl('a');
  const KeyCode kCtrlF = keys::ctrl('f');
  const Case cases[] = {
      {" AB", {keys::CtrlLeft, kEnter}, {3, 0}},
      {"AB CD", {keys::CtrlLeft, kCtrlA, keys::CtrlRight, kCtrlF, kEnter}, {5, 3, 0, 3, 5}},
      {"ONE TWO THREE",
       {kCtrlA, kCtrlA, kCtrlA, kCtrlA, kCtrlF, kCtrlF, kCtrlF, kCtrlF, kEnter},
       {13, 8, 4, 0, 0, 4, 8, 13, 13}},
      {"A  B", {keys::Left, keys::Left, keys::CtrlLeft, keys::CtrlRight, kEnter}, {4, 3, 2, 0, 3}},
      {"AB", {keys::Left, keys::CtrlLeft, kEnter}, {2, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string buffer = c.text;
    // Padding makes the field 20 wide, so the end of the text differs from the end of the field
    // and word right has to stop at the former.
    buffer.resize(20, ' ');
    const Outcome out = edit(buffer, static_cast<int>(std::string(c.text).size()), c.keys);
    EXPECT_THAT(out.trail, ElementsAreArray(c.trail));
    EXPECT_EQ(out.buffer, buffer);
  }
}

// With exitOnOtherKeys the result is the negated scan code: Up, scan 72, gives -72. Ctrl+E is held
// with the E key, scan 18, yet also gives -72 because it stands for Up; Ctrl+X, Ctrl+R and Ctrl+C
// likewise return the codes of Down, Page Up and Page Down.
TEST_F(FieldEditorTest, ExitCodes) {
  struct Case {
    KeyCode key;
    Options options;
    int exitCode;
  };
  const Options other{.exitOnOtherKeys = -1};
  const Case cases[] = {
      {keys::Enter, {}, 13},
      {keys::Escape, {}, 27},
      {keys::Up, other, -72},
      {keys::Down, other, -80},
      {keys::PageUp, other, -73},
      {keys::PageDown, other, -81},
      {keys::function(1), other, -59},
      {keys::function(10), other, -68},
      {keys::ctrl('e'), other, -72},
      {keys::ctrl('x'), other, -80},
      {keys::ctrl('r'), other, -73},
      {keys::ctrl('c'), other, -81},
      {KeyCode{0, 16}, other, -16},  // Alt+Q
      // A character the code page lacks arrives as an extended key without a scan code.
      {KeyCode{0, 0}, other, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.key.charCode << "/" << c.key.scanCode);
    // The c is typed first so that the text has changed by the time the ending key arrives; an
    // edit that restored the old text on Escape would fail the length and buffer checks.
    const Outcome out = edit("ab   ", 2, {"c", c.key}, c.options);
    EXPECT_EQ(out.exitCode, c.exitCode);
    EXPECT_EQ(out.length, 3);  // Escape and the other keys keep the text as it stands
    EXPECT_EQ(out.buffer, "abc  ");
    EXPECT_EQ(out.bells, 0);
  }
}

TEST_F(FieldEditorTest, DrawsTextAndFillInTheAttribute) {
  auto& d = screen::display();
  // Marker cells just outside the field, at columns 5 and 11, reveal a write beyond its five cells
  // on either side.
  const screen::ScreenCell outside{'#', 0x07};
  d.at(kRow, kColumn - 1) = outside;
  d.at(kRow, kColumn + 5) = outside;

  ScriptedKeys keys{"ab", keys::Backspace, kEnter};
  setKeySource(&keys);
  configureField(".x", 0, 0, 0, 0);  // only the first character of the fill text counts
  screen::placeCursor(kRow, kColumn);
  std::string buffer = "Q    ";
  int length = 1;
  // Capture the field's cells at every key wait.
  struct Cells : screen::FrameSink {
    void present(const screen::Display& display, screen::FrameMoment) override {
      std::string row;
      for (int i = 0; i < 5; ++i) {
        const auto& cell = display.at(kRow, kColumn + i);
        // The editField call below passes 0x14E, whose low byte is 0x4E.
        EXPECT_EQ(cell.attribute, 0x4E);
        row.push_back(static_cast<char>(cell.character));
      }
      seen.push_back(row);
    }
    std::vector<std::string> seen;
  } cells;
  d.attach(&cells);
  EXPECT_EQ(editField(buffer, length, 39, 0, 0x14E), 13);  // only the low 8 bits count

  // One string for each of the four key waits: before a, b, Backspace and Enter. The last shows
  // the cell freed by Backspace drawn as fill again.
  EXPECT_THAT(cells.seen, ElementsAreArray({"Q....", "Qa...", "Qab..", "Qa..."}));
  // The dots exist on the screen only; in the buffer the cells after the text are blanks.
  EXPECT_EQ(buffer, "Qa   ");
  EXPECT_EQ(length, 2);
  EXPECT_EQ(d.at(kRow, kColumn - 1), outside);
  EXPECT_EQ(d.at(kRow, kColumn + 5), outside);
}

TEST_F(FieldEditorTest, SettingsBeforeTheFirstConfigureField) {
  // The field has two cells. 130 is outside the mask, Up has no use here and c finds the field
  // full, so three keys are refused without a bell before Enter ends the edit.
  ScriptedKeys keys{KeyCode{130, 0}, keys::Up, "abc", kEnter};
  setKeySource(&keys);
  screen::placeCursor(kRow, kColumn);
  std::string buffer = "  ";
  int length = 0;
  // Underscore fill; no bells and no ending on Up: every flag off.
  EXPECT_EQ(editField(buffer, length, 39, 0, 0x1F), 13);
  EXPECT_EQ(buffer, "ab");
  EXPECT_EQ(screen::display().bellsRung(), 0);
  EXPECT_EQ(screen::display().at(kRow, kColumn + 1).character, 'b');

  // The first field ended full, which hides the fill, so a second, empty field is needed to show
  // the default underscore.
  fieldSettings() = FieldSettings{};
  ScriptedKeys again{kEnter};
  setKeySource(&again);
  std::string empty = "   ";
  length = 0;
  screen::placeCursor(kRow, kColumn);
  editField(empty, length, 39, 0, 0x1F);
  EXPECT_EQ(screen::display().at(kRow, kColumn).character, '_');
}

TEST_F(FieldEditorTest, ConfigureFieldKeepsTheFillWhenGivenNone) {
  // Non-zero values other than -1 also count as on. The second call gives each flag the opposite
  // setting, so the checks tell the two calls apart, while the empty fill has to leave '*' in
  // place.
  configureField("*", 5, 0, 1, 2);
  configureField("", 0, -1, 0, 0);
  EXPECT_EQ(fieldSettings().fillChar, '*');
  EXPECT_EQ(fieldSettings().exitOnOtherKeys, 0);
  EXPECT_EQ(fieldSettings().beepOnInvalid, -1);
  EXPECT_EQ(fieldSettings().beepWhenFull, 0);
}

TEST_F(FieldEditorTest, WidthZeroEndsAtOnceAndTouchesNothing) {
  // One key is queued so that a read would show as remaining() falling to 0.
  ScriptedKeys keys{"a"};
  setKeySource(&keys);
  auto& d = screen::display();
  d.at(kRow, kColumn) = screen::ScreenCell{'#', 0x07};
  screen::placeCursor(kRow, kColumn);
  screen::setCursorVisible(false);
  const screen::CursorState before = d.cursor();
  std::string buffer;
  // 3 lies outside a field of width 0, yet it must come back unchanged: this return happens
  // without fitting the length to the field.
  int length = 3;
  // mustFill is on and still does not hold the edit open.
  EXPECT_EQ(editField(buffer, length, 39, -1, 0x1F), 0);
  EXPECT_EQ(length, 3);
  EXPECT_EQ(d.cursor(), before);
  EXPECT_EQ(d.at(kRow, kColumn), (screen::ScreenCell{'#', 0x07}));
  EXPECT_EQ(keys.remaining(), 1u);
  EXPECT_TRUE(log_.frames.empty());
}

TEST_F(FieldEditorTest, CursorShapeFollowsInsertStateAndIsPutBack) {
  using screen::CursorShape;
  struct Case {
    screen::CursorState before;
    bool insert;
    std::vector<ScriptItem> keys;
    // One shape for each key wait. Insert or Ctrl+V shows only in the entry after it, so two
    // Inserts from overwrite mode give Underline, Block, Underline.
    std::vector<CursorShape> during;
  };
  const screen::CursorState hidden{kRow, kColumn, false, CursorShape::Underline};
  // Used with overwrite mode: the first wait must show Underline although the cursor came in as a
  // block, so the shape follows the insert state and not the cursor found on entry.
  const screen::CursorState shownBlock{kRow, kColumn, true, CursorShape::Block};
  const Case cases[] = {
      {hidden,
       false,
       {keys::Insert, keys::Insert, kEnter},
       {CursorShape::Underline, CursorShape::Block, CursorShape::Underline}},
      {hidden, true, {keys::ctrl('v'), kEnter}, {CursorShape::Block, CursorShape::Underline}},
      {shownBlock, false, {keys::ctrl('v'), kEnter}, {CursorShape::Underline, CursorShape::Block}},
  };
  for (const auto& c : cases) {
    ScriptedKeys keys;
    for (const auto& item : c.keys) keys.add(item);
    setKeySource(&keys);
    setInsertState(c.insert);
    // Assigning the whole state sets the position too, so no placeCursor call is needed.
    screen::display().cursor() = c.before;
    log_.frames.clear();
    std::string buffer = "    ";
    int length = 0;
    editField(buffer, length, 39, 0, 0x1F);

    std::vector<CursorShape> during;
    for (const auto& f : log_.frames) {
      EXPECT_TRUE(f.visible);
      during.push_back(f.shape);
    }
    EXPECT_THAT(during, ElementsAreArray(c.during));
    const auto& after = screen::display().cursor();
    EXPECT_EQ(after.shape, c.before.shape);
    EXPECT_EQ(after.visible, c.before.visible);
  }
}

TEST_F(FieldEditorTest, InsertModeAndTypeAheadCarryIntoTheNextField) {
  // Both fields' keys are waiting before the first field starts.
  ScriptedKeys keys{"ab", keys::ctrl('v'), kEnter, "xy", keys::Home, "Z", kEnter};
  setKeySource(&keys);
  configureField(" ", 0, -1, -1, 0);

  std::string first = "     ";
  int firstLength = 0;
  screen::placeCursor(10, 6);
  EXPECT_EQ(editField(first, firstLength, 39, 0, 0x1F), 13);

  std::string second = "     ";
  int secondLength = 0;
  screen::placeCursor(11, 46);
  // Without this, front() below would be a frame of the first field.
  log_.frames.clear();
  EXPECT_EQ(editField(second, secondLength, 39, 0, 0x1F), 13);

  EXPECT_EQ(first.substr(0, static_cast<std::size_t>(firstLength)), "ab");
  // The first field takes a, b, Ctrl+V and Enter, and the insert mode switched on there must still
  // hold here: Home and Z turn xy into Zxy, where overwriting would give Zy.
  EXPECT_EQ(second.substr(0, static_cast<std::size_t>(secondLength)), "Zxy");
  // ASSERT ends the test at this point, as calling front() on an empty vector is undefined.
  ASSERT_FALSE(log_.frames.empty());
  EXPECT_EQ(log_.frames.front().shape, screen::CursorShape::Block);
  EXPECT_TRUE(insertState());
}

TEST_F(FieldEditorTest, CursorStaysOnTheLastColumnWhenOnePast) {
  // Eight keys make eight waits. After e the index is 5 but the cursor shows at 4; the first Left
  // moves the index to 4 with no visible change, and the second shows 3. Away from the screen's
  // edge, at column 6, KeyTable expects index 5 to get a column of its own.
  const Outcome out = edit("     ", 0, {"abcde", keys::Left, keys::Left, kEnter}, {}, 76);
  // Indexes 0..5 would be columns 76..81; index 5 is shown on column 80.
  EXPECT_THAT(out.trail, ElementsAreArray({0, 1, 2, 3, 4, 4, 4, 3}));
  EXPECT_EQ(out.length, 5);
}

TEST_F(FieldEditorTest, LengthOutsideTheWidthIsTakenAsTheNearestBound) {
  // 7 is cut to the width 3, so Backspace removes the c at index 2 and the length becomes 2.
  const Outcome longer = edit("abc", 7, {keys::Backspace, kEnter});
  EXPECT_EQ(longer.buffer, "ab ");
  EXPECT_EQ(longer.length, 2);
  // -4 is raised to 0, so x lands in the first cell and the length becomes 1.
  const Outcome negative = edit("   ", -4, {"x", kEnter});
  EXPECT_EQ(negative.buffer, "x  ");
  EXPECT_EQ(negative.length, 1);
}

}  // namespace
}  // namespace splintra::keyboard
