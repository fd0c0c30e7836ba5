#include "engine/line_passes.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "engine/examined_text.h"
#include "engine/input_faults.h"
#include "engine/line_reader.h"
#include "engine/page_digests.h"
#include "engine/splitting_pass.h"
#include "files/fatal_error.h"
#include "files/file_services.h"
#include "files/folder_names.h"
#include "files/text_file.h"

namespace splintra::engine {

Examination examineInput(const SplitJob& job, LineStore& store, SplitProgress& progress) {
  store = LineStore(LineStore::kJobSlots);
  auto input = job.inputDescriptor >= 0 ? files::TextInput::map(job.inputDescriptor, job.inputPath)
                                        : files::TextInput::map(job.inputPath);
  ExaminedText examined;
  // Taken before anything of the input is read, so that while it holds the input holds
  // what is counted; on a short input the check of every page costs less than the lease.
  if (input.contiguous() && input.size() >= job.leastLeasedInput) {
    examined.lease = files::InputLease::take(input.fileDescriptor());
  }
  progress.examineStarted(job.inputPath);
  AdvanceReports reports(progress);
  input.setListener(&reports);
  // In a mapped input the pass notes where each page lies, for the splitting pass.
  const bool noting = input.contiguous();
  PageDigests digests(input, job.lineRules, &examined.lease);
  std::string text;  // a line read from an input not mapped
  const bool perLine = progress.followsLines();
  LineNumber next = 1;
  while (!atTextEnd(input, job.lineRules)) {
    // Where nothing follows the lines, a quiet job's plain lines are taken a run at a time,
    // up to the line that ends a page (line 60k + 59) and short of the refused line.
    if (noting && !perLine) {
      LineNumber most = kPageLines - next % kPageLines;
      most = std::min(most, job.unlimited ? kMostLines - next : kRefusedLine - next);
      if (most > 0) {
        const PlainLines run = takePlainLines(input, job.lineRules, static_cast<std::size_t>(most),
                                              PageDigests::kHotRun);
        if (run.lines > 0) {
          digests.addPlainLines(run, input.consumed());
          next += static_cast<LineNumber>(run.lines);
          if (next % kPageLines == 0) digests.finishPage(examined);
          continue;
        }
      }
    }
    try {
      if (noting) {
        digests.addSpan(skipTextLineNoting(input, input.base(), job.lineRules));
      } else {
        readTextLine(input, text, job.lineRules);
        digests.addText(text);
      }
    } catch (files::FatalError& e) {
      // A fault of the input shows as itself; a refused line is told by its number.
      checkFaults(input);
      if (e.failure() == process::Failure::LineTooLong)
        e.place().line = static_cast<std::uint64_t>(next);
      throw;
    }
    if (next >= kRefusedLine && !job.unlimited) {
      input.reportConsumed();
      Examination refused{ExamineOutcome::TooLarge, next, std::nullopt};
      refused.refusedLineEnd = input.consumed();
      examined.lease.release();
      input.close();
      return refused;
    }
    if (next == kMostLines) files::raiseFatal(process::Failure::TooManyLines, input.name());
    // Line 60k + 59 ends the lines of page k + 1.
    if (next % kPageLines == kPageLines - 1) digests.finishPage(examined);
    ++next;
    if (perLine) {
      progress.lineConsumed(input.consumed(), input.size());
      progress.lineCounted(next);
    }
  }
  input.reportConsumed();
  checkFaults(input);
  const LineNumber count = next - 1;
  digests.finishRemainder(examined, count);  // the lines after the pages
  input.setListener(nullptr);
  examined.input = std::move(input);
  examined.lineRules = job.lineRules;
  examined.lineCount = count;
  return {ExamineOutcome::Completed, count, std::move(examined)};
}

namespace {

LineNumber splitLines(const SplitJob& job, LineNumber lineCount,
                      std::optional<ExaminedText> examined, bool* grew, LineStore& store,
                      SplitProgress& progress, files::FolderNames* names) {
  progress.splitStarted(job.inputPath);
  // Every page file is created in the same directory: its listing (to replace a file whose
  // name differs only in case) is kept for the pass, in the job's names or in names of the
  // pass's own, rather than made for each page.
  std::optional<files::FolderNames> own;
  files::FolderNames& passNames = names != nullptr ? *names : own.emplace();
  const files::DirectoryListingSession listing(passNames);
  return runSplittingPass(job, lineCount, std::move(examined), grew, store, progress, passNames);
}

}  // namespace

SplitOutcome splitInput(const SplitJob& job, Examination&& examination, LineStore& store,
                        SplitProgress& progress, files::FolderNames* names) {
  Examination taken = std::move(examination);  // used up here, whatever comes of it
  SplitOutcome outcome;
  std::optional<ExaminedText> text = std::move(taken.text);
  if (text && text->lineRules != job.lineRules) text.reset();  // cut into other lines
  outcome.linesRead =
      splitLines(job, taken.lineCount, std::move(text), &outcome.inputGrew, store, progress, names);
  return outcome;
}

LineNumber splitInput(const SplitJob& job, LineNumber lineCount, LineStore& store,
                      SplitProgress& progress, files::FolderNames* names) {
  bool grew = false;
  return splitLines(job, lineCount, std::nullopt, &grew, store, progress, names);
}

}  // namespace splintra::engine
