#include "engine/line_passes.h"

#include "engine/line_reader.h"
#include "engine/page_writer.h"
#include "files/dos_name.h"
#include "files/text_file.h"

namespace splintra::engine {
namespace {

// Passes the reader's progress on to the screens. The reader reports only while it fetches
// input, inside a line's reading, so never while a page file is open.
class AdvanceReports final : public files::ReadListener {
 public:
  explicit AdvanceReports(SplitProgress& progress) : progress_(progress) {}
  void inputAdvanced(std::uint64_t consumed, std::uint64_t size) override {
    progress_.inputAdvanced(consumed, size);
  }

 private:
  SplitProgress& progress_;
};

}  // namespace

Examination examineInput(const SplitJob& job, LineStore& store, SplitProgress& progress) {
  store = LineStore(LineStore::kJobSlots);
  auto input = files::TextInput::open(job.inputPath);
  progress.examineStarted(job.inputPath);
  AdvanceReports reports(progress);
  input.setListener(&reports);
  LineNumber next = 1;
  while (!atTextEnd(input)) {
    skipTextLine(input, job.lfEndsLine);
    if (next >= kRefusedLine) {
      input.reportConsumed();
      input.close();
      return {ExamineOutcome::TooLarge, next};
    }
    ++next;
    progress.lineCounted(next);
  }
  input.reportConsumed();
  input.close();
  return {ExamineOutcome::Completed, next - 1};
}

LineNumber splitInput(const SplitJob& job, LineNumber lineCount, LineStore& store,
                      SplitProgress& progress) {
  progress.splitStarted(job.inputPath);
  // Every page file is created in the same directory: its listing (to replace a file whose
  // name differs only in case) is kept open for the pass rather than opened for each page.
  const files::DirectoryListingSession listing;
  auto input = files::TextInput::open(job.inputPath);
  AdvanceReports reports(progress);
  input.setListener(&reports);
  LineNumber n = 1;
  while (n <= lineCount && !atTextEnd(input)) {
    readTextLine(input, store.slot(n), job.lfEndsLine);
    progress.lineRead(n);
    if (n % kPageLines == 0) {
      // Line n completes page k and stays in its slot as the first line of page k + 1.
      const LineNumber page = n / kPageLines;
      const LineNumber first = page == 1 ? 1 : kPageLines * (page - 1);
      writePage(job, page, store, first, n - 1, progress);
    }
    ++n;
  }
  input.reportConsumed();
  input.close();
  return n - 1;
}

}  // namespace splintra::engine
