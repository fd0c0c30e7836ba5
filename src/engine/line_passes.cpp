#include "engine/line_passes.h"

#include <cstdint>
#include <string>
#include <vector>

#include "engine/line_reader.h"
#include "engine/page_writer.h"
#include "files/dos_name.h"
#include "files/fatal_error.h"
#include "files/file_services.h"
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

// The most bytes one line taken by its span may step over (TextInput::skipTo).
constexpr std::uint64_t kLongestStep = 64 * 1024;

// Writes a regular page whose lines end at offset `through` of the input. Should the input
// have been cut short or written over while the page went out from it, the page may hold
// bytes that were never read as its lines: it is removed, and the failure names the input.
void writeRegularPage(const SplitJob& job, LineNumber page, LineStore& store, LineNumber first,
                      LineNumber last, SplitProgress& progress, const files::TextInput& input,
                      std::uint64_t through) {
  const auto damaged = [&] { return input.contiguous() && !input.intactThrough(through); };
  try {
    writePage(job, page, store, first, last, progress);
  } catch (const files::FatalError&) {
    if (!damaged()) throw;
    // A page that stays is no worse than the damage reported for the input.
    (void)files::deleteFile(pageName(job.filePrefix, page));
    files::raiseFatal(files::Failure::DeviceIoError, input.name());
  }
  if (damaged()) {
    // A page that stays is no worse than the damage reported for the input.
    (void)files::deleteFile(pageName(job.filePrefix, page));
    files::raiseFatal(files::Failure::DeviceIoError, input.name());
  }
}

}  // namespace

Examination examineInput(const SplitJob& job, LineStore& store, SplitProgress& progress) {
  store = LineStore(LineStore::kJobSlots);
  auto input = files::TextInput::map(job.inputPath);
  progress.examineStarted(job.inputPath);
  AdvanceReports reports(progress);
  input.setListener(&reports);
  // In a mapped input the pass notes where each line lies, for the splitting pass.
  const bool noting = input.contiguous();
  std::vector<LineSpan> spans;
  if (noting) spans.reserve(kRefusedLine);
  LineNumber next = 1;
  while (!atTextEnd(input)) {
    if (noting) {
      spans.push_back(skipTextLineNoting(input, input.base(), job.lfEndsLine));
    } else {
      skipTextLine(input, job.lfEndsLine);
    }
    if (next >= kRefusedLine) {
      input.reportConsumed();
      input.close();
      return {ExamineOutcome::TooLarge, next};
    }
    ++next;
    progress.lineConsumed(input.consumed(), input.size());
    progress.lineCounted(next);
  }
  input.reportConsumed();
  if (noting && !input.cutFound()) {
    store.noteSpans(input.mappingSerial(), job.lfEndsLine, std::move(spans));
  }
  // The splitting pass comes next and reads the same input again.
  input.closeKeepingMapping();
  return {ExamineOutcome::Completed, next - 1};
}

LineNumber splitInput(const SplitJob& job, LineNumber lineCount, LineStore& store,
                      SplitProgress& progress) {
  progress.splitStarted(job.inputPath);
  // Every page file is created in the same directory: its listing (to replace a file whose
  // name differs only in case) is kept open for the pass rather than opened for each page.
  const files::DirectoryListingSession listing;
  // Mapped, the lines are taken where they lie in the input and go to the page files from
  // there; nothing is copied but the remainder, which must outlive the input.
  auto input = files::TextInput::map(job.inputPath);
  AdvanceReports reports(progress);
  input.setListener(&reports);
  // Where each line ends in the input (the offset after its line end), and the first line
  // not yet on a page.
  std::vector<std::uint64_t> ends;
  LineNumber unwritten = 1;
  LineNumber n = 1;
  // A mapped input cut short while it is read keeps only the lines that lay wholly before
  // the cut; lines already on a page stay there. Gives the number of lines kept.
  const auto keepIntactLines = [&](LineNumber read) {
    if (!input.contiguous()) return read;
    const std::uint64_t intact = input.intactSize();
    LineNumber kept = read;
    while (kept >= unwritten && ends[static_cast<std::size_t>(kept) - 1] > intact) {
      store.clear(kept);
      --kept;
    }
    return kept;
  };
  // Where the examination found the lines, when it read this very mapping: the lines are
  // then taken from there without a second look at the text (a line with NULs inside is
  // read again, to drop them).
  const std::vector<LineSpan>* spans = store.spansFor(input.mappingSerial(), job.lfEndsLine);
  const auto more = [&] {
    if (spans == nullptr) return !atTextEnd(input);
    return static_cast<std::size_t>(n) <= spans->size() && n <= lineCount;
  };
  while (n <= lineCount && more()) {
    const LineSpan* span = spans != nullptr ? &(*spans)[static_cast<std::size_t>(n) - 1] : nullptr;
    const std::uint64_t lineStart = input.consumed();
    // A line is taken by its span when its text is one stretch and the line with its line
    // end is short enough to be stepped over at once (a long run of NULs is read again, so
    // that its progress is heard).
    if (span != nullptr && !span->gapped && span->end - lineStart <= kLongestStep) {
      store.show(n, {reinterpret_cast<const char*>(input.base() + span->start), span->length});
      input.skipTo(span->end);
    } else {
      std::string& spill = store.slot(n);
      const std::string_view text = takeTextLine(input, spill, job.lfEndsLine);
      if (text.data() != spill.data()) store.show(n, text);
    }
    ends.push_back(input.consumed());
    progress.lineConsumed(input.consumed(), input.size());
    progress.lineRead(n);
    if (n % kPageLines == 0) {
      // Line n completes page k and stays in its slot as the first line of page k + 1.
      const LineNumber page = n / kPageLines;
      const LineNumber first = firstLineOfPage(page);
      // A cut found before the page is written keeps the lines before it. The reading has
      // run into any cut in the text it scanned; lines taken by their spans were never
      // touched, so then the file itself is asked. A cut not found here is found once the
      // page is written.
      const bool look = spans != nullptr || input.cutFound();
      if (const LineNumber kept = look ? keepIntactLines(n) : n; kept < n) {
        n = kept + 1;
        break;
      }
      writeRegularPage(job, page, store, first, n - 1, progress, input,
                       ends[static_cast<std::size_t>(n) - 2]);
      unwritten = n;
    }
    ++n;
  }
  // The remainder is copied out of the input before it is closed; a cut found before or
  // while it is copied drops the lines it took.
  LineNumber read = keepIntactLines(n - 1);
  store.ownTexts();
  read = keepIntactLines(read);
  // Written over while it was split: the remainder may mix old and new text.
  if (input.rewrittenSinceOpen()) files::raiseFatal(files::Failure::DeviceIoError, input.name());
  input.reportConsumed();
  input.close();
  return read;
}

}  // namespace splintra::engine
