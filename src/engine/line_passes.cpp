#include "engine/line_passes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/examined_text.h"
#include "engine/line_reader.h"
#include "engine/page_writer.h"
#include "engine/text_digest.h"
#include "files/fatal_error.h"
#include "files/file_services.h"
#include "files/folder_names.h"
#include "files/text_file.h"

namespace splintra::engine {
namespace {

// Builds without the check of the pages against the examination exist for the engine
// benchmark only, which times the check by comparing the two.
#if defined(SPLINTRA_UNCHECKED_PAGES)
constexpr bool kCheckPages = false;
#else
constexpr bool kCheckPages = true;
#endif

constexpr std::string_view kLineEnd = "\r\n";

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

// Ends the job when reading the mapped input has run into a fault: a read error as the
// device's, a cut as a change of the input.
void checkFaults(const files::TextInput& input) {
  switch (input.mappingFault()) {
    case files::MappingFault::None:
      return;
    case files::MappingFault::ReadError:
      files::raiseFatal(files::Failure::DeviceIoError, input.name());
    case files::MappingFault::Cut:
      files::raiseFatal(files::Failure::InputChanged, input.name());
  }
}

// Text that differs from what was counted: a fault of the input shows as itself.
[[noreturn]] void inputChanged(const files::TextInput& input) {
  checkFaults(input);
  files::raiseFatal(files::Failure::InputChanged, input.name());
}

// The text of a line whose span is not one stretch (NULs dropped inside it), read again
// from the bytes the examination just scanned.
void gappedText(const files::TextInput& input, const LineSpan& span, LineRules rules,
                std::string& text) {
  auto line = files::TextInput::fromMemory(input.name(), input.base() + span.start,
                                           static_cast<std::size_t>(span.end - span.start),
                                           files::kReportInterval);
  readTextLine(line, text, rules);
}

// The bytes of one page's lines, each followed by CR LF, gathered where nothing but this
// pass can change them; the most a page of the longest lines takes.
constexpr std::size_t kPageBodyCapacity = kPageLines * (kMaxLineLength + kLineEnd.size());

// A page's text put together where nothing but this pass can change it, and its digest.
// A long piece is digested while it is copied, reading it once for both; short ones are
// copied as they come and digested together, a stretch of the body at a time.
class PageBody {
 public:
  explicit PageBody(std::size_t capacity) : bytes_(capacity) {}
  void clear() {
    bytes_.clear();
    digested_ = 0;
    digest_.reset();
  }
  // Appends a line and its CR LF; false when the body would outgrow its buffer.
  [[nodiscard]] bool addLine(std::string_view text) {
    if (text.size() + kLineEnd.size() > room()) return false;
    if (text.size() >= TextDigest::kBlock) {
      digestCopied();
      digest_.addCopying(text.data(), text.size(), bytes_.extend(text.size()));
      digested_ = bytes_.size();
    } else if (!text.empty()) {
      std::memcpy(bytes_.extend(text.size()), text.data(), text.size());
    }
    std::memcpy(bytes_.extend(kLineEnd.size()), kLineEnd.data(), kLineEnd.size());
    return true;
  }
  // Appends bytes that already hold whole lines, each with its CR LF; false when the body
  // would outgrow its buffer.
  [[nodiscard]] bool addLines(std::string_view lines) {
    if (lines.size() > room()) return false;
    digestCopied();
    digest_.addCopying(lines.data(), lines.size(), bytes_.extend(lines.size()));
    digested_ = bytes_.size();
    return true;
  }
  std::uint64_t digest() {
    digestCopied();
    return digest_.value();
  }
  std::string_view text() const { return {bytes_.data(), bytes_.size()}; }

 private:
  std::size_t room() const { return bytes_.capacity() - bytes_.size(); }
  void digestCopied() {
    digest_.add(bytes_.data() + digested_, bytes_.size() - digested_);
    digested_ = bytes_.size();
  }

  files::PageAlignedBuffer bytes_;
  std::size_t digested_ = 0;  // the bytes at the front of the body the digest has taken
  TextDigest digest_;
};

// The digests of the pages of an input as the examination meets its lines, and for a
// mapped input whether each page is plain (ExaminedText::plain). A run of lines that lie in
// the mapping as a page holds them is digested as one stretch of the input when the run
// ends, which gives the digest the lines taken one by one would.
class PageDigests {
 public:
  explicit PageDigests(const files::TextInput& input, LineRules rules)
      : input_(input), base_(input.base()), rules_(rules) {}

  // The next line of a mapped input, where the examination found it.
  void addSpan(const LineSpan& span) {
    pageBytes_ += std::size_t{span.length} + kLineEnd.size();
    if (plain(span)) {
      end_ = span.end;
      // Digested while the scan has left it in the cache.
      if (end_ - runStart_ >= kHotRun) digestRun();
      return;
    }
    digestRun();
    if (span.gapped) {
      gappedText(input_, span, rules_, text_);
      digest_.add(text_);
    } else {
      digest_.add(base_ + span.start, span.length);
    }
    digest_.add(kLineEnd);
    pagePlain_ = false;
    runStart_ = end_ = span.end;
  }
  // The next line of an input that is not mapped, as read.
  void addText(std::string_view text) {
    pageBytes_ += text.size() + kLineEnd.size();
    digest_.add(text);
    digest_.add(kLineEnd);
  }
  // The lines added since the last page make page k (lines through 60k - 1). The page before
  // it is a regular page: the line after it has been counted.
  void finishPage(ExaminedText& examined) {
    examined.largestPageBody = std::max(examined.largestPageBody, lastPageBytes_);
    lastPageBytes_ = pageBytes_;
    push(examined);
  }
  // The lines added since the last page are the lines after the pages, of the lineCount
  // counted. The last page finished is a regular page when the line after it was counted.
  void finishRemainder(ExaminedText& examined, LineNumber lineCount) {
    const auto pages = static_cast<LineNumber>(examined.digests.size());
    if (pages > 0 && lineCount >= kPageLines * pages) {
      examined.largestPageBody = std::max(examined.largestPageBody, lastPageBytes_);
    }
    push(examined);
  }

 private:
  // Whether the line's text starts where the line before it ended and is followed by CR LF
  // and nothing else.
  bool plain(const LineSpan& span) const {
    return !span.gapped && span.end - end_ == std::uint64_t{span.length} + kLineEnd.size() &&
           (span.length == 0 || span.start == end_) && base_[span.end - 2] == '\r' &&
           base_[span.end - 1] == '\n';
  }
  void push(ExaminedText& examined) {
    digestRun();
    examined.digests.push_back(digest_.value());
    if (base_ != nullptr) examined.plain.push_back(pagePlain_);
    digest_.reset();
    pagePlain_ = true;
    pageBytes_ = 0;
  }
  void digestRun() {
    if (end_ > runStart_)
      digest_.add(base_ + runStart_, static_cast<std::size_t>(end_ - runStart_));
    runStart_ = end_;
  }

  static constexpr std::uint64_t kHotRun = 16 * 1024;

  const files::TextInput& input_;
  const std::uint8_t* base_;
  LineRules rules_;
  TextDigest digest_;
  bool pagePlain_ = true;
  std::uint64_t runStart_ = 0;  // where the run of plain lines not yet digested begins
  std::uint64_t end_ = 0;       // where the last line added ended
  std::string text_;            // a gapped line read again
  std::size_t pageBytes_ = 0;   // the page's lines as the page holds them
  std::size_t lastPageBytes_ = 0;
};

// Writes regular page `page` of lines first to last, the text of line n given by
// textOf(n), or all of the page's text given by stretch when it is not empty. With a digest
// the page's text is put together in body, checked against the digest and only then
// written, from body; the lines' slots are emptied once the page is written.
template <typename TextOf>
void writeCheckedPage(const SplitJob& job, LineNumber page, LineStore& store, LineNumber first,
                      LineNumber last, SplitProgress& progress, const files::TextInput& input,
                      const std::uint64_t* digest, PageBody* body, const TextOf& textOf,
                      std::string_view stretch) {
  if (!kCheckPages) {
    writePage(job, page, store, first, last, progress);
    checkFaults(input);
    return;
  }
  body->clear();
  if (!stretch.empty()) {
    if (!body->addLines(stretch)) inputChanged(input);
  } else {
    for (LineNumber n = first; n <= last; ++n) {
      if (!body->addLine(textOf(n))) inputChanged(input);
    }
  }
  // Copying from the mapping has run into any fault in the page's text.
  checkFaults(input);
  if (digest != nullptr && body->digest() != *digest) inputChanged(input);
  writePageBody(job, page, body->text(), progress);
  // The lines of a stretch were never put in the store.
  if (stretch.empty()) {
    for (LineNumber n = first; n <= last; ++n) store.clear(n);
  }
}

}  // namespace

Examination examineInput(const SplitJob& job, LineStore& store, SplitProgress& progress) {
  store = LineStore(LineStore::kJobSlots);
  auto input = job.inputDescriptor >= 0 ? files::TextInput::map(job.inputDescriptor, job.inputPath)
                                        : files::TextInput::map(job.inputPath);
  progress.examineStarted(job.inputPath);
  AdvanceReports reports(progress);
  input.setListener(&reports);
  ExaminedText examined;
  // In a mapped input the pass notes where each line lies, for the splitting pass.
  const bool noting = input.contiguous();
  if (noting) {
    examined.spans.reserve(kRefusedLine);
  } else {
    examined.lengths.reserve(kRefusedLine);
  }
  PageDigests digests(input, job.lineRules);
  std::string text;  // a line read from an input not mapped
  LineNumber next = 1;
  while (!atTextEnd(input, job.lineRules)) {
    try {
      if (noting) {
        const LineSpan span = skipTextLineNoting(input, input.base(), job.lineRules);
        examined.spans.push_back(span);
        if (kCheckPages) digests.addSpan(span);
      } else if (kCheckPages) {
        readTextLine(input, text, job.lineRules);
        examined.lengths.push_back(static_cast<std::uint32_t>(text.size()));
        digests.addText(text);
      } else {
        skipTextLine(input, job.lineRules);
        examined.lengths.push_back(0);
      }
    } catch (files::FatalError& e) {
      // A fault of the input shows as itself; a refused line is told by its number.
      checkFaults(input);
      if (e.failure() == files::Failure::LineTooLong)
        e.place().line = static_cast<std::uint64_t>(next);
      throw;
    }
    if (next >= kRefusedLine) {
      input.reportConsumed();
      Examination refused{ExamineOutcome::TooLarge, next, std::nullopt};
      refused.refusedLineEnd = input.consumed();
      input.close();
      return refused;
    }
    // Line 60k + 59 ends the lines of page k + 1.
    if (kCheckPages && next % kPageLines == kPageLines - 1) digests.finishPage(examined);
    ++next;
    progress.lineConsumed(input.consumed(), input.size());
    progress.lineCounted(next);
  }
  input.reportConsumed();
  checkFaults(input);
  const LineNumber count = next - 1;
  if (kCheckPages) digests.finishRemainder(examined, count);  // the lines after the pages
  input.setListener(nullptr);
  examined.input = std::move(input);
  examined.lineRules = job.lineRules;
  examined.lineCount = count;
  return {ExamineOutcome::Completed, count, std::move(examined)};
}

namespace {

// The splitting pass, over the examined text when there is one. Line n is taken, by its span
// or by reading it; each 60th line finishes a page; at the end the lines after the last page
// are kept in the store and checked, and the input's size is checked.
class SplittingPass {
 public:
  SplittingPass(const SplitJob& job, LineNumber lineCount, std::optional<ExaminedText> examined,
                LineStore& store, SplitProgress& progress)
      : job_(job),
        lineCount_(lineCount),
        examined_(std::move(examined)),
        store_(store),
        progress_(progress),
        input_(openInput(job, examined_)),
        reports_(progress),
        // The pages are checked against what the examination counted.
        checked_(examined_ && !examined_->digests.empty()),
        // Mapped, the lines are taken where the examination found them and shown by the store
        // without a copy until their page is put together.
        spans_(examined_ && input_.contiguous() ? &examined_->spans : nullptr) {
    input_.setListener(&reports_);
    // Checked, every line of a page has the length counted (or the job ends first), so the
    // body takes no more than the largest page counted.
    if (kCheckPages) {
      body_.emplace(checked_ ? examined_->largestPageBody : kPageBodyCapacity);
    }
  }
  SplittingPass(const SplittingPass&) = delete;
  SplittingPass& operator=(const SplittingPass&) = delete;

  // Reads the lines and writes the pages; gives the number of lines read.
  LineNumber run(bool* grew) {
    LineNumber n = 1;
    while (n <= lineCount_ && more(n)) {
      lastLineStart_ = input_.consumed();
      takeLine(n);
      progress_.lineConsumed(input_.consumed(), input_.size());
      progress_.lineRead(n);
      if (n % kPageLines == 0) finishPage(n);
      ++n;
    }
    const LineNumber read = n - 1;
    keepRemainder(read);
    checkFaults(input_);
    if (checked_) checkRemainder(read);
    if (examined_) {
      *grew = checkSize();
      if (*grew && read > 0) checkLastLine(read);
    }
    input_.reportConsumed();
    input_.close();
    return read;
  }

 private:
  static files::TextInput openInput(const SplitJob& job, std::optional<ExaminedText>& examined) {
    if (!examined) {
      return job.inputDescriptor >= 0 ? files::TextInput::map(job.inputDescriptor, job.inputPath)
                                      : files::TextInput::map(job.inputPath);
    }
    files::TextInput input = std::move(examined->input);
    input.rewind();
    return input;
  }

  // Where the n-th line (or page) is kept in the examination's lists, which count from 1.
  static std::size_t indexOf(LineNumber n) { return static_cast<std::size_t>(n) - 1; }

  // Whether line n is there to be taken.
  bool more(LineNumber n) {
    if (spans_ == nullptr) return !atTextEnd(input_, job_.lineRules);
    return indexOf(n) < spans_->size();
  }

  std::string_view spanText(LineNumber line) const {
    const LineSpan taken = (*spans_)[indexOf(line)];
    return {reinterpret_cast<const char*>(input_.base() + taken.start), taken.length};
  }

  bool takenBySpan(LineNumber line) const { return ((bySpan_ >> (line - pageFirst_)) & 1) != 0; }

  std::string_view textOf(LineNumber line) const {
    if (takenBySpan(line)) return spanText(line);
    return store_.text(line);
  }

  // A line is taken by its span when its text is one stretch and the line with its line end
  // is short enough to be stepped over at once (a long run of NULs is read again, so that
  // its progress is heard).
  void takeLine(LineNumber n) {
    if (spans_ != nullptr) {
      const LineSpan span = (*spans_)[indexOf(n)];
      if (!span.gapped && span.end - input_.consumed() <= kLongestStep) {
        takeBySpan(n, span);
        return;
      }
    }
    readLine(n);
  }

  // A line taken by its span is read from the mapping when its page is put together, without
  // passing through the store; bit i of bySpan_ marks line pageFirst_ + i as one. Only the
  // lines after the last page are put in the store, for the final page.
  void takeBySpan(LineNumber n, const LineSpan& span) {
    if (kCheckPages) {
      bySpan_ |= std::uint64_t{1} << (n - pageFirst_);
    } else {
      store_.show(n, spanText(n));
    }
    input_.skipTo(span.end);
  }

  void readLine(LineNumber n) {
    std::string& spill = store_.slot(n);
    const std::string_view text = readText(spill);
    if (text.data() != spill.data()) store_.show(n, text);
    if (checked_ && text.size() != examined_->lineLength(indexOf(n))) inputChanged(input_);
  }

  std::string_view readText(std::string& spill) {
    try {
      return takeTextLine(input_, spill, job_.lineRules);
    } catch (const files::FatalError& e) {
      // Counted, the line was neither too long nor binary: it has changed since.
      if (checked_ && (e.failure() == files::Failure::LineTooLong ||
                       e.failure() == files::Failure::BinaryInput)) {
        inputChanged(input_);
      }
      throw;
    }
  }

  // Line n completes page k and stays in its slot as the first line of page k + 1.
  void finishPage(LineNumber n) {
    const LineNumber page = n / kPageLines;
    const std::uint64_t* digest = checked_ ? &examined_->digests[indexOf(page)] : nullptr;
    writeCheckedPage(
        job_, page, store_, firstLineOfPage(page), n - 1, progress_, input_, digest,
        body_ ? &*body_ : nullptr, [this](LineNumber line) { return textOf(line); },
        plainStretch(page, n));
    bySpan_ >>= n - pageFirst_;
    pageFirst_ = n;
  }

  // The text of page `page`, which line n completes, as one stretch of the mapped input when
  // the examination found the page plain and its lines were all taken by their spans; else
  // empty.
  std::string_view plainStretch(LineNumber page, LineNumber n) const {
    if (!checked_ || spans_ == nullptr) return {};
    const std::vector<bool>& plain = examined_->plain;
    if (indexOf(page) >= plain.size() || !plain[indexOf(page)]) return {};
    const std::uint64_t lines = std::uint64_t{1} << (n - pageFirst_);
    if ((bySpan_ & (lines - 1)) != lines - 1) return {};
    const std::uint64_t start = pageFirst_ == 1 ? 0 : spans_->end(indexOf(pageFirst_ - 1));
    const std::uint64_t end = spans_->end(indexOf(n - 1));
    return {reinterpret_cast<const char*>(input_.base() + start),
            static_cast<std::size_t>(end - start)};
  }

  // The lines after the last page are copied out of the input before it is closed.
  void keepRemainder(LineNumber read) {
    for (LineNumber line = pageFirst_; line <= read; ++line) {
      if (takenBySpan(line)) store_.show(line, spanText(line));
    }
    store_.ownTexts();
  }

  // All the lines counted were read, and those after the last page are the ones counted.
  void checkRemainder(LineNumber read) const {
    if (read != lineCount_) inputChanged(input_);
    TextDigest digest;
    for (LineNumber line = std::max(1, kPageLines * (read / kPageLines)); line <= read; ++line) {
      digest.add(store_.text(line));
      digest.add(kLineEnd);
    }
    if (digest.value() != examined_->digests[static_cast<std::size_t>(read / kPageLines)]) {
      inputChanged(input_);
    }
  }

  // Grown, the file still holds the last line read as it was counted: what was added did
  // not go on with it (a text that ended without a line end, or with a line end the
  // added bytes turn into another). The line is read again from where it began, by the
  // same rules, from the file as it is now.
  void checkLastLine(LineNumber read) const {
    const std::uint64_t size = input_.sizeNow();
    if (size <= lastLineStart_) inputChanged(input_);
    // The line as counted, its line end and what may follow it before the rules decide
    // (NULs are dropped): more than the longest line can hold tells a line made longer.
    const std::uint64_t enough = input_.size() - lastLineStart_ + kMaxLineLength + kLongestStep;
    std::string bytes(static_cast<std::size_t>(std::min(size - lastLineStart_, enough)), '\0');
    const std::size_t got = input_.readAt(lastLineStart_, bytes.data(), bytes.size());
    auto again = files::TextInput::fromMemory(input_.name(), bytes.data(), got);
    std::string text;
    try {
      if (atTextEnd(again)) inputChanged(input_);
      readTextLine(again, text, job_.lineRules);
    } catch (const files::FatalError& e) {
      // What was added made the line too long, or put a NUL into it.
      if (e.failure() == files::Failure::LineTooLong ||
          e.failure() == files::Failure::BinaryInput) {
        inputChanged(input_);
      }
      throw;
    }
    if (text != store_.text(read)) inputChanged(input_);
  }

  // Cut short, the file may have lost bytes the pages hold (and then got them back); gives
  // whether it has grown.
  bool checkSize() const {
    const std::uint64_t size = input_.sizeNow();
    if (size < input_.size()) inputChanged(input_);
    return size > input_.size();
  }

  const SplitJob& job_;
  const LineNumber lineCount_;
  std::optional<ExaminedText> examined_;
  LineStore& store_;
  SplitProgress& progress_;
  files::TextInput input_;
  AdvanceReports reports_;
  const bool checked_;
  const LineSpans* const spans_;
  std::optional<PageBody> body_;
  LineNumber pageFirst_ = 1;
  std::uint64_t bySpan_ = 0;
  std::uint64_t lastLineStart_ = 0;  // where the line read last began in the input
};

LineNumber splitLines(const SplitJob& job, LineNumber lineCount,
                      std::optional<ExaminedText> examined, bool* grew, LineStore& store,
                      SplitProgress& progress) {
  progress.splitStarted(job.inputPath);
  // Every page file is created in the same directory: its listing (to replace a file whose
  // name differs only in case) is kept open for the pass rather than opened for each page.
  const files::DirectoryListingSession listing;
  SplittingPass pass(job, lineCount, std::move(examined), store, progress);
  return pass.run(grew);
}

}  // namespace

LineNumber splitInput(const SplitJob& job, Examination& examination, LineStore& store,
                      SplitProgress& progress) {
  examination.inputGrew = false;
  if (!files::FolderNames::anyAlive()) examination.names = std::make_shared<files::FolderNames>();
  std::optional<ExaminedText> text = std::exchange(examination.text, std::nullopt);
  if (text && text->lineRules != job.lineRules) text.reset();  // cut into other lines
  return splitLines(job, examination.lineCount, std::move(text), &examination.inputGrew, store,
                    progress);
}

LineNumber splitInput(const SplitJob& job, LineNumber lineCount, LineStore& store,
                      SplitProgress& progress) {
  bool grew = false;
  return splitLines(job, lineCount, std::nullopt, &grew, store, progress);
}

}  // namespace splintra::engine
