#pragma once
// The two passes every job makes over its input: the examination counts the lines and
// refuses an input that reaches its 4,020th line (the screen program's limit; a job may
// be unlimited); the splitting pass reads the lines again
// into the store and has a page file written each time the number of the line just read is
// a multiple of 60. The lines read after the last page (the remainder) stay in the store.

#include <cstdint>
#include <limits>
#include <optional>

#include "engine/examined_text.h"
#include "engine/line_store.h"
#include "engine/split_job.h"
#include "engine/split_progress.h"

namespace splintra::files {
class FolderNames;  // files/folder_names.h
}  // namespace splintra::files

namespace splintra::engine {

inline constexpr LineNumber kPageLines = 60;
inline constexpr LineNumber kRefusedLine = 4020;
// The most lines a job takes (a line number's largest value): the examination of an
// unlimited job raises FatalError TooManyLines when the input holds more.
inline constexpr LineNumber kMostLines = std::numeric_limits<LineNumber>::max();

enum class ExamineOutcome { Completed, TooLarge };

struct Examination {
  ExamineOutcome outcome = ExamineOutcome::Completed;
  // The lines counted: the whole input for Completed, kRefusedLine for TooLarge.
  LineNumber lineCount = 0;
  // For Completed: the input, still open, where its lines lie and a digest of each page's
  // lines, for the splitting pass to take.
  std::optional<ExaminedText> text;
  // For TooLarge: the bytes read once line 4,020 was read with its line end. Below the
  // input's size, that line ended before the input did; at its size, it may have been cut
  // off by the input's end (a text that is still arriving may yet make it longer).
  std::uint64_t refusedLineEnd = 0;
};

// Re-creates the store empty with LineStore::kJobSlots slots, then counts the input's lines
// without keeping any text. TooLarge as soon as line 4,020 has been read, unless the job is
// unlimited. Every line is read (and a line too long found) before the pass ends. A Completed
// examination holds the input open for the splitting pass, with where its lines lie and a
// digest of each page's lines. An input that could not be read to its end
// raises FatalError: "Device I/O error" for a read error, InputChanged for a file cut short
// while it was read.
[[nodiscard]] Examination examineInput(const SplitJob& job, LineStore& store,
                                       SplitProgress& progress);

// What the splitting pass came to.
struct SplitOutcome {
  LineNumber linesRead = 0;
  // The input had grown by the pass's end, the lines counted intact.
  bool inputGrew = false;
};

// Reads the lines the examination counted into slots 1, 2, ... and writes every full page.
// The examination is used up: its open input goes to the pass. It reads the file the examination
// opened (taken from it), and every page holds exactly the text the examination counted: each page
// is put together in a buffer of its own, checked against the examination's digest and written from
// there, and the lines after the last page are checked once they are copied into the store. Text
// that differs, or an input cut short, raises FatalError InputChanged naming the input (no
// page is written from changed text; the pages before it stay), a read error "Device I/O
// error". Lines added to the input after its examination stay out of the job, and the
// outcome's inputGrew tells of them. The pages' names are looked up in names, the job's folder
// names (what they keep of the pass's listing then serves the final page after it); a job
// without them (null) has the pass keep names of its own, gone with the pass.
[[nodiscard]] SplitOutcome splitInput(const SplitJob& job, Examination&& examination,
                                      LineStore& store, SplitProgress& progress,
                                      files::FolderNames* names);

// The same without an examination: opens the input, reads at most lineCount lines and checks
// nothing but the faults of reading it (for tests of the splitting pass alone).
[[nodiscard]] LineNumber splitInput(const SplitJob& job, LineNumber lineCount, LineStore& store,
                                    SplitProgress& progress, files::FolderNames* names = nullptr);

}  // namespace splintra::engine
