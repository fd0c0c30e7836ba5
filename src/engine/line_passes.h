#pragma once
// The two passes every job makes over its input: the examination counts the lines and
// refuses an input that reaches its 4,020th line; the splitting pass reads the lines again
// into the store and has a page file written each time the number of the line just read is
// a multiple of 60. The lines read after the last page (the remainder) stay in the store.

#include <cstdint>

#include "engine/line_store.h"
#include "engine/split_job.h"
#include "engine/split_progress.h"

namespace splintra::engine {

inline constexpr LineNumber kPageLines = 60;
inline constexpr LineNumber kRefusedLine = 4020;

enum class ExamineOutcome { Completed, TooLarge };

struct Examination {
  ExamineOutcome outcome;
  // The lines counted: the whole input for Completed, kRefusedLine for TooLarge.
  LineNumber lineCount;
};

// Re-creates the store empty with LineStore::kJobSlots slots, then counts the input's lines
// without keeping any text. TooLarge as soon as line 4,020 has been read.
[[nodiscard]] Examination examineInput(const SplitJob& job, LineStore& store,
                                       SplitProgress& progress);

// Reads at most lineCount lines of the input (the count the examination gave) into slots
// 1, 2, ... and writes every full page; gives the number of lines read. Lines added to the
// input after its examination stay out of the job; an input that shrank gives fewer lines.
[[nodiscard]] LineNumber splitInput(const SplitJob& job, LineNumber lineCount, LineStore& store,
                                    SplitProgress& progress);

}  // namespace splintra::engine
