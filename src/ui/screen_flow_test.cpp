// The whole screen flow in-process: scripted keys, a scratch directory as the current
// directory, and the screen and the page files checked exactly.

#include "ui/screen_flow.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "keyboard/key_codes.h"
#include "testing/file_helpers.h"
#include "testing/page_model.h"
#include "testing/scratch_directory.h"
#include "testing/screen_fixtures.h"
#include "ui/build_settings.h"

namespace splintra::ui {
namespace {

using namespace test;
namespace keys = keyboard::keys;
using engine::reference::jobPage;

constexpr std::string_view kPathPrompt = "Path Name to process (d:/Pathname/Filename):";
constexpr std::string_view kPrefixPrompt = "Default file name prefix (5 Chars Max):";
constexpr std::string_view kTagPrompt = "Header Tag (30 Chars Max):";

class ScreenFlowTest : public ::testing::Test {
 protected:
  void SetUp() override { startFreshProgram(script); }
  void TearDown() override { endFreshProgram(); }

  int runFlow() {
    ScreenFlow flow;
    return flow.run();
  }
  // For scripts that stop while the flow still waits for a key.
  void runUntilScriptEnds() {
    ScreenFlow flow;
    EXPECT_THROW(flow.run(), test::ScriptExhausted);
  }

  std::vector<std::string> writeInput(const std::string& name, int lineCount) {
    auto lines = inputLines(lineCount);
    writeFile(scratch / name, crlfText(lines));
    return lines;
  }
  std::set<std::string> entries() const {
    const auto names = test::entriesOf(scratch.path());
    return {names.begin(), names.end()};
  }
  std::set<std::string> ascFiles() const {
    std::set<std::string> result;
    for (const auto& name : entries()) {
      if (name.size() > 4 && name.substr(name.size() - 4) == ".ASC") result.insert(name);
    }
    return result;
  }

  ScratchDirectory scratch;
  CurrentDirectoryGuard cwd{scratch.path()};
  FlowScript script;
};

// The main screen as the layout describes it, the path field entered.
ExpectedScreen startUpScreen() {
  ExpectedScreen e;
  e.fill(2, 1, 24, 79, ' ', kPanel);
  e.write("\xDA" + std::string(71, '\xC4') + "\xBF", 7, 4, kPanel);
  for (int r = 8; r <= 12; ++r) {
    e.write("\xB3", r, 4, kPanel);
    e.write("\xB3", r, 76, kPanel);
  }
  e.write("\xC0" + std::string(71, '\xC4') + "\xD9", 13, 4, kPanel);
  e.recolour(8, 2, 13, 3, 0x00);
  e.recolour(14, 2, 14, 74, 0x00);
  e.write("Corvanta V.2.0", 3, 21, kPanel);
  e.write(subtitleLine(), 4, 27, kPanel);
  const int places[7][2] = {{16, 25}, {17, 29}, {18, 26}, {19, 28}, {20, 20}, {21, 14}, {22, 14}};
  for (int i = 0; i < 7; ++i) {
    e.write(advertLines()[static_cast<std::size_t>(i)], places[i][0], places[i][1], kPanel);
  }
  e.write(filled(" Splintra v.2.0", 80), 24, 1, kStatus);
  e.write(kPathPrompt, 9, 6, kPanel);
  e.write(kPrefixPrompt, 11, 6, kPanel);
  e.write(kTagPrompt, 12, 6, kPanel);
  return e;
}

TEST(BuildSettingsTest, DefaultTextsHaveTheLengthsOfTheLayout) {
  EXPECT_EQ(subtitleLine().size(), 20u);
  const std::size_t lengths[] = {24, 17, 23, 19, 39, 50, 49};
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(advertLines()[i].size(), lengths[i]) << i + 1;
}

TEST_F(ScreenFlowTest, StartUpScreenFollowsTheLayout) {
  script.mark("path field").enter();
  runUntilScriptEnds();

  const Snapshot& shown = script.at("path field");
  EXPECT_EQ(differences(shown, startUpScreen().snapshot()), "");
  // The editor shows the cursor on the path field's first cell.
  EXPECT_EQ(shown.cursor.row, 10);
  EXPECT_EQ(shown.cursor.column, 6);
  EXPECT_TRUE(shown.cursor.visible);
}

// The typical run: 130 lines, prefix abc taken as ABC, tag Quarterly, three page files.
TEST_F(ScreenFlowTest, TypicalRunWritesThreePagesAndEndsWithStatusZero) {
  const auto lines = writeInput("REPORT.TXT", 130);
  script.field("report.txt").field("abc").field("Quarterly").mark("question").type("n");

  EXPECT_EQ(runFlow(), 0);

  const Snapshot& asked = script.at("question");
  EXPECT_EQ(asked.text(9, 6, 75), filled("Processing File: REPORT.TXT", 70));
  EXPECT_EQ(asked.attributes(9, 6, 75), repeated(kPanel, 70));
  EXPECT_EQ(asked.text(10, 6, 75), filled("Line Count: 130", 70));
  EXPECT_EQ(asked.attributes(10, 6, 75), repeated(kPanel, 70));
  EXPECT_EQ(asked.text(24, 1, 80), filled(" Process another file? Yes No", 80));
  std::vector<std::uint8_t> row24 = repeated(kStatus, 80);
  row24[23] = kHighlight;  // Y
  row24[27] = kHighlight;  // N
  EXPECT_EQ(asked.attributes(24, 1, 80), row24);
  EXPECT_FALSE(asked.cursor.visible);

  EXPECT_EQ(ascFiles(), (std::set<std::string>{"ABC001.ASC", "ABC002.ASC", "ABC003.ASC"}));
  EXPECT_EQ(readFile(scratch / "ABC001.ASC"), jobPage("Quarterly", lines, 1));
  EXPECT_EQ(readFile(scratch / "ABC002.ASC"), jobPage("Quarterly", lines, 2));
  EXPECT_EQ(readFile(scratch / "ABC003.ASC"), jobPage("Quarterly", lines, 3));

  // N cleared the screen.
  EXPECT_EQ(differences(Snapshot::of(screen::display()), ExpectedScreen().snapshot()), "");
}

// Every report is presented as it is made, so the counts are seen to climb; the two passes'
// counts stand one column apart.
TEST_F(ScreenFlowTest, ProgressFramesShowTheCountsClimbing) {
  writeInput("REPORT.TXT", 130);
  FrameRecorder progress(screen::FrameMoment::Progress);
  screen::display().attach(&progress);
  script.field("REPORT.TXT").field("ABC").field("").type("n");
  EXPECT_EQ(runFlow(), 0);

  std::vector<std::string> counted;
  std::vector<std::string> read;
  std::vector<std::string> pages;
  // A frame asked for by a report of bytes consumed shows nothing new: it is not counted.
  const auto addChanged = [](std::vector<std::string>& shown, const std::string& text) {
    if (shown.empty() || shown.back() != text) shown.push_back(text);
  };
  for (const auto& frame : progress.frames) {
    const std::string label = frame.text(9, 6, 21);
    if (label == "Examining File: ") addChanged(counted, frame.text(10, 18, 22));
    if (label == "Processing File:") {
      addChanged(read, frame.text(10, 17, 21));
      pages.push_back(frame.text(24, 2, 25));
    }
  }
  ASSERT_FALSE(counted.empty());
  EXPECT_EQ(counted.front(), filled("", 5));  // examineStarted, nothing counted yet
  EXPECT_EQ(counted[1], " 2   ");
  EXPECT_EQ(counted.back(), " 131 ");
  EXPECT_EQ(counted.size(), 131u);
  ASSERT_FALSE(read.empty());
  EXPECT_EQ(read.front(), filled("", 5));  // splitStarted blanked the count
  EXPECT_EQ(read[1], " 1   ");
  EXPECT_EQ(read.back(), " 130 ");
  EXPECT_NE(std::find(pages.begin(), pages.end(), "Output File:  ABC001.ASC"), pages.end());
  EXPECT_NE(std::find(pages.begin(), pages.end(), "Output File:  ABC002.ASC"), pages.end());
  EXPECT_EQ(pages.back(), "Output File:  ABC003.ASC");
}

TEST_F(ScreenFlowTest, PathNotFoundBoxLeavesTheScreenAsItWas) {
  FrameRecorder animation(screen::FrameMoment::AnimationStep);
  screen::display().attach(&animation);
  script.type("missing.txt").mark("typed").enter();
  script.mark("box").key(keys::function(1));
  script.mark("path again");
  script.type("x");
  runUntilScriptEnds();

  const Snapshot& box = script.at("box");
  EXPECT_EQ(box.text(12, 19, 61), "\xC9" + std::string(41, '\xCD') + "\xBB");
  EXPECT_EQ(box.text(18, 19, 61), "\xC8" + std::string(41, '\xCD') + "\xBC");
  EXPECT_EQ(box.text(13, 19, 61), "\xBA" + filled("                 !ERROR!", 41) + "\xBA");
  EXPECT_EQ(box.text(14, 20, 60), filled("           Path name not found!", 41));
  EXPECT_EQ(box.text(15, 20, 60), filled("               Try Again...", 41));
  EXPECT_EQ(box.text(16, 20, 60), filled("", 41));
  EXPECT_EQ(box.text(17, 20, 60), filled("           <Any Key Continues>", 41));
  for (int r = 12; r <= 18; ++r) EXPECT_EQ(box.attributes(r, 19, 61), repeated(kHighlight, 43));
  // No shadow: the cells left of and below the box are untouched.
  EXPECT_EQ(box.attributes(19, 17, 59), script.at("typed").attributes(19, 17, 59));
  EXPECT_EQ(box.attributes(13, 17, 18), script.at("typed").attributes(13, 17, 18));
  // The box grew from the centre in seven frames, the first with interior rows 14-16,
  // columns 37-43, over the form's bottom frame line.
  ASSERT_EQ(animation.frames.size(), 7u);
  EXPECT_EQ(animation.frames[0].text(13, 35, 45), "\xC4\xC9" + std::string(7, '\xCD') + "\xBB\xC4");
  EXPECT_EQ(animation.frames[0].text(17, 36, 44), "\xC8" + std::string(7, '\xCD') + "\xBC");
  EXPECT_EQ(animation.frames[6].text(12, 19, 61), box.text(12, 19, 61));

  // Afterwards everything is as before the box, except that the path field starts empty.
  const Snapshot& again = script.at("path again");
  auto field = [](int r, int c) { return r == 10 && c >= 6 && c <= 45; };
  EXPECT_EQ(differences(again, script.at("typed"), field), "");
  EXPECT_EQ(again.text(10, 6, 45), filled("", 40));
  EXPECT_EQ(again.cursor.row, 10);
  EXPECT_EQ(again.cursor.column, 6);
}

TEST_F(ScreenFlowTest, EmptyPathGivesThePathNotFoundBox) {
  script.enter().mark("box").type("q").mark("path again").type("x");
  runUntilScriptEnds();
  EXPECT_EQ(script.at("box").text(14, 20, 50), "           Path name not found!");
  EXPECT_EQ(script.at("path again").cursor.row, 10);
}

TEST_F(ScreenFlowTest, OverwriteAcceptedDeletesTheOldSetAndGoesOnToTheTag) {
  const auto lines = writeInput("REPORT.TXT", 130);
  writeFile(scratch / "ABC001.ASC", "old page 1\r\n");
  writeFile(scratch / "ABC068.ASC", "old temporary page\r\n");
  writeFile(scratch / "ABCNOTES.TXT", "not part of the set\r\n");
  FrameRecorder progress(screen::FrameMoment::Progress);
  screen::display().attach(&progress);
  script.field("REPORT.TXT").type("abc").mark("prefix typed").enter();
  script.mark("box").type("y");
  script.mark("tag field").field("Quarterly");
  script.type("n");

  EXPECT_EQ(runFlow(), 0);

  const Snapshot& box = script.at("box");
  EXPECT_EQ(box.text(13, 20, 60), filled("                !Warning!", 41));
  EXPECT_EQ(box.text(14, 20, 60), filled("", 41));
  EXPECT_EQ(box.text(15, 20, 60), filled("           Files already exist!", 41));
  EXPECT_EQ(box.text(16, 20, 60), filled("             Overwrite? (y/n)", 41));
  EXPECT_EQ(box.text(17, 20, 60), filled("", 41));

  // One deletion line per file, in yellow on red.
  std::set<std::string> deleted;
  for (const auto& frame : progress.frames) {
    if (frame.text(24, 2, 11) == "Deleting: ") {
      deleted.insert(frame.text(24, 2, 23));
      EXPECT_EQ(frame.attributes(24, 2, 23), repeated(kHighlight, 22));
    }
  }
  EXPECT_EQ(deleted, (std::set<std::string>{"Deleting: ABC001.ASC  ", "Deleting: ABC068.ASC  "}));

  // At the tag field: the box gone, row 24 blanked in columns 1-56, the prefix kept.
  const Snapshot& tag = script.at("tag field");
  EXPECT_EQ(tag.text(24, 1, 56), filled("", 56));
  EXPECT_EQ(tag.attributes(24, 1, 56), repeated(kHighlight, 56));
  EXPECT_EQ(tag.attributes(24, 57, 80), repeated(kStatus, 24));
  EXPECT_EQ(tag.cursor.row, 12);
  EXPECT_EQ(tag.cursor.column, 33);
  auto statusRow = [](int r, int) { return r == 24; };
  EXPECT_EQ(differences(tag, script.at("prefix typed"), statusRow), "");

  // The job ran with the old set gone: the final page is page 3, not a leftover's append.
  EXPECT_EQ(ascFiles(), (std::set<std::string>{"ABC001.ASC", "ABC002.ASC", "ABC003.ASC"}));
  EXPECT_EQ(readFile(scratch / "ABC003.ASC"), jobPage("Quarterly", lines, 3));
  EXPECT_TRUE(entries().count("ABCNOTES.TXT"));
}

TEST_F(ScreenFlowTest, OverwriteRefusedKeepsTheSetAndGoesBackToThePath) {
  writeInput("REPORT.TXT", 130);
  writeFile(scratch / "ABC001.ASC", "old page 1\r\n");
  script.field("REPORT.TXT").type("abc").mark("prefix typed").enter();
  // The first key removes the box; only Y, y, N or n answer.
  script.mark("box").enter();
  script.mark("waiting").key(keys::Escape).type("q");
  script.type("n").mark("path field").type("x");
  runUntilScriptEnds();

  // The box is gone: the screen is the form as it was when the prefix was entered.
  EXPECT_EQ(differences(script.at("waiting"), script.at("prefix typed")), "");

  const Snapshot& path = script.at("path field");
  EXPECT_EQ(path.text(11, 45, 52), filled("", 8));
  EXPECT_EQ(path.attributes(11, 45, 52), repeated(kPanel, 8));
  EXPECT_EQ(path.text(11, 6, 44), kPrefixPrompt);
  EXPECT_EQ(path.cursor.row, 10);
  EXPECT_EQ(path.cursor.column, 6);
  EXPECT_EQ(readFile(scratch / "ABC001.ASC"), "old page 1\r\n");
  EXPECT_EQ(ascFiles(), std::set<std::string>{"ABC001.ASC"});
}

// X or x ends the program at once, with no page file; any other key goes back to the path.
struct TooLargeCase {
  const char* name;
  KeyCode key;
  bool ends;
};

class TooLargeTest : public ScreenFlowTest, public ::testing::WithParamInterface<TooLargeCase> {};

TEST_P(TooLargeTest, AnswerDecidesBetweenExitAndThePathField) {
  writeInput("BIG.TXT", 4020);
  script.field("BIG.TXT").field("BIG").field("tag").mark("box").key(GetParam().key);
  if (GetParam().ends) {
    EXPECT_EQ(runFlow(), 0);
    EXPECT_EQ(differences(Snapshot::of(screen::display()), ExpectedScreen().snapshot()), "");
  } else {
    script.mark("path field").type("x");
    runUntilScriptEnds();
    const Snapshot& path = script.at("path field");
    EXPECT_EQ(path.cursor.row, 10);
    EXPECT_EQ(path.text(9, 6, 49), kPathPrompt);
    // The box is gone and the advertisement row is padded to 53.
    EXPECT_EQ(path.text(13, 19, 61), std::string(43, '\xC4'));
    EXPECT_EQ(path.text(16, 25, 77), filled(std::string(advertLines()[0]), 53));
    // Row 24 still shows the examination's status; the count is gone.
    EXPECT_EQ(path.text(24, 2, 13), "Initializing");
  }
  const Snapshot& box = script.at("box");
  EXPECT_EQ(box.text(14, 20, 60), filled("     File is too large to process", 41));
  EXPECT_EQ(box.text(17, 20, 60), filled("    <Any Key Returns To Re-select>", 41));
  EXPECT_EQ(box.text(10, 18, 22), " 4020");
  EXPECT_TRUE(ascFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(Keys, TooLargeTest,
                         ::testing::Values(TooLargeCase{"x", keys::character('x'), true},
                                           TooLargeCase{"X", keys::character('X'), true},
                                           TooLargeCase{"Enter", keys::Enter, false},
                                           TooLargeCase{"Escape", keys::Escape, false},
                                           TooLargeCase{"F1", keys::function(1), false},
                                           TooLargeCase{"y", keys::character('y'), false}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(ScreenFlowTest, ClosingQuestionIgnoresOtherKeysAndYesStartsAgain) {
  writeInput("SMALL.TXT", 3);
  script.field("SMALL.TXT").field("S").field("");
  script.mark("question").key(keys::Enter).key(keys::Escape).key(keys::function(2));
  script.type("q").key(keys::Up).mark("still asking").type("Y");
  script.mark("path field").type("x");
  runUntilScriptEnds();

  const Snapshot& question = script.at("question");
  const Snapshot& still = script.at("still asking");
  EXPECT_EQ(differences(still, question), "");
  EXPECT_EQ(still.bells, question.bells);

  const Snapshot& path = script.at("path field");
  EXPECT_EQ(path.text(24, 2, 61), filled("", 60));
  EXPECT_EQ(path.attributes(24, 2, 61), repeated(kStatus, 60));
  EXPECT_EQ(path.text(9, 6, 49), kPathPrompt);
  EXPECT_EQ(path.cursor.row, 10);
  EXPECT_EQ(path.cursor.column, 6);
  EXPECT_EQ(ascFiles(), std::set<std::string>{"S001.ASC"});
}

// The path prompt covers columns 6-49, the path's blanking columns 22-54: what a long path
// left beyond them stays.
TEST_F(ScreenFlowTest, LongPathsLeaveTheirTailOnRowNine) {
  std::filesystem::create_directories(scratch / "SUBDIRECTORY.ONE/DEEPER");
  const std::string longPath = "SUBDIRECTORY.ONE/DEEPER/TEXTFILE.TXT";  // 36 characters
  writeFile(scratch / longPath, "one line\r\n");
  writeFile(scratch / "A.TXT", "one line\r\n");
  script.field(longPath).field("L").field("").type("y");
  script.mark("path after long").field("A.TXT").field("M").field("").mark("second question");
  script.type("n");
  EXPECT_EQ(runFlow(), 0);

  // The path stood in columns 23-58.
  EXPECT_EQ(script.at("path after long").text(9, 6, 75),
            filled(std::string(kPathPrompt) + longPath.substr(50 - 23), 70));
  EXPECT_EQ(script.at("second question").text(9, 6, 75),
            filled(filled("Processing File: A.TXT", 49) + longPath.substr(55 - 23), 70));
}

TEST_F(ScreenFlowTest, EmptyPrefixReturnsToThePrefixFieldKeepingThePath) {
  writeInput("REPORT.TXT", 10);
  writeFile(scratch / "001.ASC", "a page without prefix\r\n");
  script.field("REPORT.TXT").mark("prefix field").enter();
  script.mark("prefix again").field("P").field("").type("n");
  EXPECT_EQ(runFlow(), 0);

  const Snapshot& before = script.at("prefix field");
  const Snapshot& again = script.at("prefix again");
  EXPECT_EQ(differences(again, before), "");
  EXPECT_EQ(again.cursor.row, 11);
  EXPECT_EQ(again.cursor.column, 46);
  EXPECT_EQ(again.bells, before.bells);
  EXPECT_EQ(readFile(scratch / "001.ASC"), "a page without prefix\r\n");
  // The job that followed used the path typed before.
  EXPECT_EQ(ascFiles(), (std::set<std::string>{"001.ASC", "P001.ASC"}));
}

// A prefix that could lead the page files out of the current directory, widen the set's
// pattern or split the set (a blank anywhere: the final page's name would lose it) is
// refused with the bell; nothing is asked or touched.
class UnsafePrefixTest : public ScreenFlowTest,
                         public ::testing::WithParamInterface<const char*> {};

TEST_P(UnsafePrefixTest, IsRefusedWithTheBell) {
  writeInput("REPORT.TXT", 10);
  std::filesystem::create_directory(scratch / "SUB");
  writeFile(scratch / "OLD001.ASC", "old\r\n");
  writeFile(scratch / "SUB/X001.ASC", "old\r\n");
  // What the blanks would have named: the set with and without them.
  writeFile(scratch / "A B001.ASC", "old\r\n");
  writeFile(scratch / "AB001.ASC", "old\r\n");
  writeFile(scratch / " 001.ASC", "old\r\n");
  const auto before = entries();
  script.field("REPORT.TXT").type(GetParam()).mark("typed").enter();
  script.mark("prefix again").type("x");
  runUntilScriptEnds();

  const Snapshot& typed = script.at("typed");
  const Snapshot& again = script.at("prefix again");
  EXPECT_EQ(again.bells, typed.bells + 1);
  EXPECT_EQ(again.cursor.row, 11);
  EXPECT_EQ(again.cursor.column, 46);
  EXPECT_EQ(again.text(11, 46, 50), filled("", 5));
  EXPECT_EQ(again.text(13, 19, 61), typed.text(13, 19, 61));  // no box
  EXPECT_EQ(entries(), before);
  EXPECT_EQ(readFile(scratch / "SUB/X001.ASC"), "old\r\n");
}

INSTANTIATE_TEST_SUITE_P(Characters, UnsafePrefixTest,
                         ::testing::Values("SUB/X", "SUB\\X", "..", "C:X", "*", "O?D", "A.B",
                                           "A\"B", "A<B", "A>B", "A|B", "A+B", "A,B", "A;B", "A=B",
                                           "A[B", "A]B", "A B", " ", "AB ", " AB"));

// The input is never a member of the output set it would overwrite or delete, whatever
// name or link leads to it.
struct MemberCase {
  const char* name;
  std::function<void(const ScratchDirectory&)> setUp;
  const char* path;
  bool refused;
};

class InputInOutputSetTest : public ScreenFlowTest,
                             public ::testing::WithParamInterface<MemberCase> {};

TEST_P(InputInOutputSetTest, DecidesWhetherThePrefixIsTaken) {
  const std::string text = crlfText(inputLines(70));
  std::filesystem::create_directory(scratch / "DOCS");
  writeFile(scratch / "DOCS/REPORT.TXT", text);
  GetParam().setUp(scratch);
  const auto before = entries();
  script.field(GetParam().path).type("abc").mark("typed").enter().mark("next").type("x");
  runUntilScriptEnds();

  const Snapshot& next = script.at("next");
  if (GetParam().refused) {
    EXPECT_EQ(next.bells, script.at("typed").bells + 1);
    EXPECT_EQ(next.cursor.row, 11);
    EXPECT_EQ(next.cursor.column, 46);
    EXPECT_TRUE(next.cursor.visible);
    EXPECT_EQ(entries(), before);
  } else {
    // Taken: the overwrite question when ABC001.ASC exists, else the tag field.
    EXPECT_EQ(next.bells, script.at("typed").bells);
    const bool asked = next.text(15, 31, 50) == "Files already exist!";
    const bool tag = next.cursor.row == 12 && next.cursor.column == 33;
    EXPECT_TRUE(asked || tag);
  }
  EXPECT_EQ(readFile(scratch / "DOCS/REPORT.TXT"), text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InputInOutputSetTest,
    ::testing::Values(
        MemberCase{"InputIsAPageName",
                   [](const ScratchDirectory& d) {
                     std::filesystem::rename(d / "DOCS/REPORT.TXT", d / "abc002.asc");
                     std::filesystem::create_symlink("../abc002.asc", d / "DOCS/REPORT.TXT");
                   },
                   "ABC002.ASC", true},
        MemberCase{"HardLinkInTheSet",
                   [](const ScratchDirectory& d) {
                     std::filesystem::create_hard_link(d / "DOCS/REPORT.TXT", d / "ABC005.ASC");
                   },
                   "docs/report.txt", true},
        MemberCase{"SymbolicLinkInTheSet",
                   [](const ScratchDirectory& d) {
                     std::filesystem::create_symlink("DOCS/REPORT.TXT", d / "ABCLINK.ASC");
                   },
                   "DOCS\\REPORT.TXT", true},
        MemberCase{"OtherMemberOfTheSet",
                   [](const ScratchDirectory& d) {
                     writeFile(d / "ABC001.ASC", readFile(d / "DOCS/REPORT.TXT"));
                   },
                   "DOCS/REPORT.TXT", false},
        MemberCase{"LinkOutsideTheSet",
                   [](const ScratchDirectory& d) {
                     std::filesystem::create_hard_link(d / "DOCS/REPORT.TXT", d / "ABC001.TXT");
                   },
                   "DOCS/REPORT.TXT", false}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace splintra::ui
