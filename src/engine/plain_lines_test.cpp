// The examination of a quiet job takes runs of plain lines at once (takePlainLines): it must
// count, digest and place every page as the examination that takes each line does.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/line_passes.h"
#include "engine/line_reader.h"
#include "engine/steering_scan.h"
#include "files/fatal_error.h"
#include "testing/engine_fixtures.h"
#include "testing/file_helpers.h"
#include "testing/scratch_directory.h"

namespace splintra::engine {
namespace {

// Follows every line, so the examination takes the lines one by one.
class FollowingProgress final : public SilentProgress {
 public:
  bool followsLines() const override { return true; }
};

struct Outcome {
  ExamineOutcome outcome = ExamineOutcome::Completed;
  LineNumber lineCount = 0;
  std::uint64_t refusedLineEnd = 0;
  std::vector<std::uint64_t> digests;
  std::vector<PageForm> forms;
  std::vector<std::uint64_t> pageEnds;
  std::size_t largestPageBody = 0;
  std::uint64_t bodyBytes = 0;
  std::string failure;
  bool operator==(const Outcome&) const = default;
};

Outcome examine(const SplitJob& job, SplitProgress& progress) {
  Outcome o;
  LineStore store;
  try {
    const Examination e = examineInput(job, store, progress);
    o.outcome = e.outcome;
    o.lineCount = e.lineCount;
    o.refusedLineEnd = e.refusedLineEnd;
    if (e.text) {
      o.digests = e.text->digests;
      o.forms = e.text->forms;
      o.pageEnds = e.text->pageEnds;
      o.largestPageBody = e.text->largestPageBody;
      o.bodyBytes = e.text->bodyBytes;
    }
  } catch (const files::FatalError& e) {
    o.failure =
        std::to_string(static_cast<int>(e.failure())) + " line " + std::to_string(e.place().line);
  }
  return o;
}

// count lines of width to width + 6 letters, each ended by end.
std::string lines(int count, std::size_t width, std::string_view end) {
  std::string text;
  for (int n = 0; n < count; ++n) {
    text += std::string(width + static_cast<std::size_t>(n % 7), static_cast<char>('a' + n % 26));
    text += end;
  }
  return text;
}

// Where line k + 1 of a CR LF text begins.
std::size_t afterLine(const std::string& text, int k) {
  std::size_t at = 0;
  for (int n = 0; n < k; ++n) at = text.find("\r\n", at) + 2;
  return at;
}

TEST(PlainLines, QuietExaminationCountsAndDigestsAsOneLineAtATime) {
  std::string tooLong = lines(70, 80, "\r\n");
  tooLong.insert(afterLine(tooLong, 65), std::string(kMaxLineLength + 1, 'x'));
  std::string longest = lines(70, 80, "\r\n");
  longest.insert(afterLine(longest, 61), std::string(kMaxLineLength - 90, 'x'));
  // Runs of each kind of line end on the same pages, and lines no run takes.
  const std::string mixed = lines(50, 30, "\n") + lines(40, 30, "\r\n") + lines(50, 30, "\n") +
                            "lone\rcr\r\n" + lines(30, 10, "\n") + "lone\n\rcr\n" +
                            lines(20, 0, "\r\n") + lines(200, 3, "\n") + lines(100, 50, "\r\n");
  const struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"CR LF", lines(4019, 80, "\r\n")},
      {"CR LF, refused", lines(4025, 80, "\r\n")},
      {"LF", lines(4019, 80, "\n")},
      {"LF, refused", lines(4020, 20, "\n")},
      {"empty lines", lines(300, 0, "\r\n")},
      {"long lines", lines(130, 20000, "\r\n")},
      {"a line too long", tooLong},
      {"the longest line", longest},
      {"mixed", mixed},
      {"a NUL", lines(100, 80, "\r\n") + std::string("nul\0in", 6) + lines(100, 80, "\r\n")},
      {"1Ah", lines(100, 80, "\r\n") + "\x1a" + lines(100, 80, "\r\n")},
      {"no last line end", lines(121, 64, "\r\n") + "tail"},
      {"a CR at the end", lines(59, 63, "\r\n") + "\r"},
  };
  // The plain case lies as its pages hold it.
  {
    test::EnteredScratchDirectory dir;
    test::writeFile("IN.TXT", cases[0].text);
    SilentProgress quiet;
    const Outcome taken = examine(SplitJob{"IN.TXT", "ABC", "T"}, quiet);
    EXPECT_EQ(taken.lineCount, 4019);
    EXPECT_EQ(taken.digests.size(), 68u);  // the 67th page's and the empty rest's
    EXPECT_EQ(taken.forms, std::vector<PageForm>(68, PageForm::Stretch));
  }
  for (const Case& c : cases) {
    for (LineRules rules : {LineRules::Dos, LineRules::Linux}) {
      for (bool unlimited : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (rules == LineRules::Linux ? ", Linux" : ", DOS") +
                     (unlimited ? ", unlimited" : ""));
        test::EnteredScratchDirectory dir;
        test::writeFile("IN.TXT", c.text);
        SplitJob job{"IN.TXT", "ABC", "T"};
        job.lineRules = rules;
        job.unlimited = unlimited;
        SilentProgress quiet;
        FollowingProgress following;
        const Outcome taken = examine(job, quiet);
        EXPECT_EQ(taken, examine(job, following));
      }
    }
  }
}

// Every variant of the block scan finds the steering bytes (NUL, LF, CR, 1Ah) and no others.
TEST(PlainLines, EveryBlockScanVariantGivesTheSteeringBytes) {
  std::mt19937 random(7);
  const std::uint8_t picks[] = {0x00, 0x0A, 0x0D, 0x1A, 0x09, 0x1B, 0x19, 0x0B, 0x80, 0xFF, 'a'};
  for (ScanVariant variant :
       {ScanVariant::Portable, ScanVariant::Sse2, ScanVariant::Avx2, ScanVariant::Avx512}) {
    const SteeringBits bits = steeringBitsOf(variant);
    if (bits == nullptr) continue;  // not on this processor or build
    for (int round = 0; round < 2000; ++round) {
      std::uint8_t block[64];
      std::uint64_t expected = 0;
      for (int i = 0; i < 64; ++i) {
        block[i] = random() % 4 == 0 ? picks[random() % std::size(picks)]
                                     : static_cast<std::uint8_t>(random());
        if (block[i] == 0x00 || block[i] == 0x0A || block[i] == 0x0D || block[i] == 0x1A)
          expected |= std::uint64_t{1} << i;
      }
      ASSERT_EQ(bits(block), expected) << static_cast<int>(variant);
    }
  }
}

}  // namespace
}  // namespace splintra::engine
