// The examination of a quiet job takes runs of plain lines at once (takePlainLines): it must
// count, digest and place every page as the examination that takes each line does.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/line_passes.h"
#include "engine/line_reader.h"
#include "engine/plain_scan.h"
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

// What a run of plain lines is, a line at a time: from begin, each line without a steering
// byte in its text, of at most kMaxLineLength characters, ending in CR LF or (lfEnds) in a
// lone LF as the first one does, its LF within the whole blocks of 64 bytes of the text, and
// the lines taken before its LF's block holding fewer than `enough` bytes; at most `most`.
PlainRun plainLinesOneByOne(std::string_view text, bool lfEnds, std::size_t most,
                            std::size_t enough) {
  PlainRun run;
  const std::size_t blocks = text.size() / 64 * 64;
  std::size_t line = 0;
  std::size_t block = std::string_view::npos;  // the block of the last line end taken
  std::size_t beforeBlock = 0;                 // the bytes taken before that block
  while (run.lines < most) {
    const std::size_t stop = text.find_first_of(std::string_view("\0\n\r\x1a", 4), line);
    if (stop == std::string_view::npos || stop - line > kMaxLineLength) break;
    bool lf = false;
    std::size_t lfAt = stop + 1;
    if (text[stop] == '\n' && lfEnds) {
      lf = true;
      lfAt = stop;
    } else if (text[stop] != '\r' || stop + 1 >= text.size() || text[stop + 1] != '\n') {
      break;
    }
    if (lfAt >= blocks) break;
    if (lfAt / 64 != block) {
      block = lfAt / 64;
      beforeBlock = line;
    }
    if (beforeBlock >= enough) break;
    if (run.lines > 0 && lf != run.lf) break;
    run.lf = lf;
    ++run.lines;
    line = lfAt + 1;
  }
  run.bytes = line;
  return run;
}

// Every variant of the block scan takes the lines that the line-at-a-time rule takes, from
// any start, of texts that mix every kind of line end, steering bytes in the text and lines
// about as long as a line may be.
TEST(PlainLines, EveryBlockScanVariantTakesThePlainLines) {
  std::mt19937 random(7);
  const char* const ends[] = {"\r\n", "\n", "\r", std::string_view("\0", 1).data(), "\x1a"};
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::vector<std::string> texts;
  for (int t = 0; t < 200; ++t) {
    std::string text;
    const int usual = pick(2);  // CR LF or LF lines, mostly
    while (text.size() < 3000) {
      std::size_t width = static_cast<std::size_t>(pick(5) == 0 ? pick(3) : pick(150));
      if (pick(40) == 0) width = kMaxLineLength - 70 + static_cast<std::size_t>(pick(140));
      std::string line(width, 'a');
      for (char& c : line) c = static_cast<char>(pick(30) == 0 ? '\t' : 'a' + pick(26));
      text += line;
      const int end = pick(30) == 0 ? pick(5) : usual;
      text.append(end == 3 ? std::string_view("\0", 1) : std::string_view(ends[end]));
    }
    texts.push_back(std::move(text));
  }
  for (ScanVariant variant :
       {ScanVariant::Portable, ScanVariant::Sse2, ScanVariant::Avx2, ScanVariant::Avx512}) {
    const PlainLineScanner scan = plainLineScanner(variant);
    if (scan == nullptr) continue;  // not on this processor or build
    for (const std::string& text : texts) {
      for (int round = 0; round < 4; ++round) {
        const std::string_view from =
            std::string_view(text).substr(static_cast<std::size_t>(pick(200)));
        const bool lfEnds = pick(2) == 0;
        const std::size_t most = round == 0 ? 1 : static_cast<std::size_t>(1 + pick(80));
        const std::size_t enough =
            pick(2) == 0 ? from.size() : static_cast<std::size_t>(pick(4000));
        const auto* begin = reinterpret_cast<const std::uint8_t*>(from.data());
        const PlainRun found = scan(begin, begin + from.size(), lfEnds, most, enough);
        const PlainRun expected = plainLinesOneByOne(from, lfEnds, most, enough);
        ASSERT_EQ(found.lines, expected.lines) << static_cast<int>(variant);
        ASSERT_EQ(found.bytes, expected.bytes) << static_cast<int>(variant);
        if (found.lines > 0) {
          ASSERT_EQ(found.lf, expected.lf) << static_cast<int>(variant);
        }
      }
    }
  }
}

}  // namespace
}  // namespace splintra::engine
