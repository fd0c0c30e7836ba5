#include "cli/stream_copy.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string_view>

#include "cli/failure_line.h"
#include "engine/line_passes.h"
#include "engine/line_store.h"
#include "engine/split_job.h"
#include "engine/split_progress.h"
#include "engine/text_stream_filter.h"
#include "files/fatal_error.h"

namespace splintra::cli {

namespace {

constexpr std::uint64_t kFirstStreamExamination = 64 * 1024;

// The line ends of a text that arrives piece by piece: an LF under the Linux rules, a CR
// (alone or before an LF) under the DOS rules. No more lines can end than this counts.
class LineEndCount {
 public:
  explicit LineEndCount(engine::LineRules rules)
      : end_(rules == engine::LineRules::Linux ? '\n' : '\r') {}
  void add(std::string_view piece) {
    count_ += static_cast<std::uint64_t>(std::count(piece.begin(), piece.end(), end_));
  }
  std::uint64_t count() const { return count_; }

 private:
  char end_;
  std::uint64_t count_ = 0;
};

// How far a stream is read on past the point where one of its lines was found too long,
// for the line's whole length, before it is told as "at least".
constexpr std::uint64_t kLongLineReadOn = 64 * 1024 * 1024;

}  // namespace

int readStream(Input& input, engine::LineRules rules, const std::string& folder,
               files::UnnamedFile& copy, bool& tooLarge, JobProgress& progress) {
  tooLarge = false;
  if (!copy.create(".")) return failWithErrno(errno, folder);
  engine::SplitJob probe;
  probe.inputDescriptor = copy.descriptor();
  probe.inputPath = input.jobName();
  probe.lineRules = rules;
  // The screen program's limit holds under its rules only.
  probe.unlimited = rules != engine::LineRules::Dos;
  engine::LineStore store(1);
  engine::SilentProgress silent;  // the examinations of a text still arriving on a pipe
  LineEndCount ends(rules);
  std::uint64_t bytes = 0;     // kept in the copy
  std::uint64_t received = 0;  // read, also what the copy does not keep (NULs)
  // final: the stream has ended, and line 4,020 with it.
  const auto examine = [&](bool final) {
    const engine::Examination seen = engine::examineInput(probe, store, silent);
    // Line 4,020 decides only once it has ended: until then more text may make it a line
    // too long, which the whole text would be refused for.
    tooLarge =
        seen.outcome == engine::ExamineOutcome::TooLarge && (final || seen.refusedLineEnd < bytes);
  };
  std::uint64_t examinedAt = 0;
  // A line found too long that had not ended in what had arrived: where, and how many line
  // ends had come then.
  std::optional<std::uint64_t> longLineAt;
  std::uint64_t endsAtLongLine = 0;
  std::optional<files::FatalError> longLine;  // told as "at least" once read on so far
  bool readFailed = false;
  // Only what the lines need is kept: under the DOS rules the copy ends at the text's Ctrl-Z
  // and holds no NULs that change nothing, so it takes no more room than the text; under the
  // Linux rules it ends before the first NUL.
  engine::TextStreamFilter filter(rules);
  // A terminal's line is the user's while the text is typed into it.
  const bool shown = ::isatty(input.fd) != 1;
  const int error = copy.copyFrom(
      input.fd, filter,
      [&](std::string_view piece, std::size_t read) {
        bytes += piece.size();
        received += read;
        ends.add(piece);
        if (shown) progress.received(received, ends.count());
        if (longLineAt) {
          // Examined again once the line may have ended, or told as it stands.
          if (ends.count() == endsAtLongLine && bytes - *longLineAt < kLongLineReadOn) return true;
        } else {
          if (ends.count() + 1 < static_cast<std::uint64_t>(engine::kRefusedLine) &&
              bytes < kFirstStreamExamination) {
            return true;
          }
          if (examinedAt != 0 && bytes < 2 * examinedAt) return true;
        }
        examinedAt = bytes;
        try {
          examine(/*final=*/false);
        } catch (const files::FatalError& e) {
          if (e.failure() != process::Failure::LineTooLong || !e.place().atInputEnd) throw;
          if (longLineAt && bytes - *longLineAt >= kLongLineReadOn) {
            longLine = e;
            return false;
          }
          if (!longLineAt) longLineAt = bytes;
          endsAtLongLine = ends.count();
          return true;
        }
        return !tooLarge;
      },
      readFailed,
      [&] {
        if (shown) progress.receivingPaused();
      });
  if (error != 0) return failWithErrno(error, readFailed ? input.shownName : folder);
  if (longLine)
    return fail(refusalOf(longLine->failure(), longLine->place(), input.shownName, true));
  if (filter.binary() || longLineAt) {
    // What arrived before the NUL is examined as a file's text would be, up to the NUL: a
    // verdict that comes first stands. A line that runs into the NUL makes it binary.
    try {
      examine(/*final=*/true);
    } catch (const files::FatalError& e) {
      if (!filter.binary() || e.failure() != process::Failure::LineTooLong ||
          !e.place().atInputEnd) {
        throw;
      }
    }
    if (tooLarge) return 0;
    if (filter.binary()) {
      files::TextPlace place;
      place.offset = filter.nulOffset();
      return fail(refusalOf(process::Failure::BinaryInput, place, input.shownName));
    }
  }
  return 0;
}

}  // namespace splintra::cli
