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
      // A page of LF lines and CR LF lines: its LF lines are digested as the page holds them.
      if (lfDeferred_) digestLfLines();
      pageLf_ = false;
      end_ = span.end;
      // Digested while the scan has left it in the cache.
      if (end_ - runStart_ >= kHotRun) digestRun();
      return;
    }
    if (pageLf_ && lfPlain(span)) {
      // So far the page is one stretch of LF lines: digested as the input holds it, in one
      // piece, once the page is known to be all of them (see push).
      lfDeferred_ = true;
      pagePlain_ = false;
      end_ = span.end;
      return;
    }
    if (lfDeferred_) digestLfLines();
    digestRun();
    if (span.gapped) {
      gappedText(input_, span, rules_, text_);
      digest_.add(text_);
    } else {
      digest_.add(base_ + span.start, span.length);
    }
    digest_.add(kLineEnd);
    pagePlain_ = false;
    pageLf_ = false;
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
    push(examined, /*asLines=*/false);
  }
  // The lines added since the last page are the lines after the pages, of the lineCount
  // counted. The last page finished is a regular page when the line after it was counted.
  void finishRemainder(ExaminedText& examined, LineNumber lineCount) {
    const auto pages = static_cast<LineNumber>(examined.digests.size());
    if (pages > 0 && lineCount >= kPageLines * pages) {
      examined.largestPageBody = std::max(examined.largestPageBody, lastPageBytes_);
    } else if (pages > 0 && !examined.forms.empty() &&
               examined.forms.back() == PageForm::LfStretch) {
      // The last page finished holds the lines after the last full page: they are checked
      // as the store holds them, so their digest is taken again that way.
      const std::uint64_t start = pages > 1 ? examined.pageEnds[examined.pageEnds.size() - 2] : 0;
      examined.digests.back() = digestOfLfLines(start, examined.pageEnds.back());
      examined.forms.back() = PageForm::Lines;
    }
    // They are checked as the store holds them, line by line.
    push(examined, /*asLines=*/true);
  }

 private:
  // Whether the line's text starts where the line before it ended and is followed by CR LF
  // and nothing else.
  bool plain(const LineSpan& span) const {
    return !span.gapped && span.end - end_ == std::uint64_t{span.length} + kLineEnd.size() &&
           (span.length == 0 || span.start == end_) && base_[span.end - 2] == '\r' &&
           base_[span.end - 1] == '\n';
  }
  // Whether the line's text starts where the line before it ended and is followed by a
  // lone LF, under the rules where that ends a line (so no LF is in the text).
  bool lfPlain(const LineSpan& span) const {
    return rules_ == LineRules::Linux && !span.gapped &&
           span.end - end_ == std::uint64_t{span.length} + 1 &&
           (span.length == 0 || span.start == end_) && base_[span.end - 1] == '\n';
  }
  // The lines added since the last page end their page: its digest is that of the lines as
  // the page holds them, or for a page of LF lines (unless asLines) that of their stretch
  // as the input holds it.
  void push(ExaminedText& examined, bool asLines) {
    if (lfDeferred_ && asLines) digestLfLines();
    const PageForm form = pagePlain_    ? PageForm::Stretch
                          : lfDeferred_ ? PageForm::LfStretch
                                        : PageForm::Lines;
    lfDeferred_ = false;
    digestRun();
    examined.digests.push_back(digest_.value());
    examined.bodyBytes += pageBytes_;
    if (base_ != nullptr) {
      examined.forms.push_back(form);
      examined.pageEnds.push_back(end_);
    }
    digest_.reset();
    pagePlain_ = true;
    pageLf_ = true;
    pageBytes_ = 0;
  }
  // The LF lines whose digest was put off, digested as the page holds them, each with CR LF.
  void digestLfLines() {
    addLfLines(digest_, runStart_, end_);
    runStart_ = end_;
    lfDeferred_ = false;
  }
  // Adds the LF lines from start to end to digest as a page holds them, each with CR LF.
  void addLfLines(TextDigest& digest, std::uint64_t start, std::uint64_t end) const {
    std::string_view rest(reinterpret_cast<const char*>(base_ + start),
                          static_cast<std::size_t>(end - start));
    while (!rest.empty()) {
      const std::size_t lf = rest.find('\n');
      digest.add(rest.substr(0, lf));
      digest.add(kLineEnd);
      rest.remove_prefix(lf + 1);
    }
  }
  std::uint64_t digestOfLfLines(std::uint64_t start, std::uint64_t end) const {
    TextDigest digest;
    addLfLines(digest, start, end);
    return digest.value();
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
  bool pageLf_ = true;
  // The page's lines from runStart_ to end_ are LF lines whose digest is put off.
  bool lfDeferred_ = false;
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
  // In a mapped input the pass notes where each page lies, for the splitting pass.
  const bool noting = input.contiguous();
  PageDigests digests(input, job.lineRules);
  std::string text;  // a line read from an input not mapped
  LineNumber next = 1;
  while (!atTextEnd(input, job.lineRules)) {
    try {
      if (noting && kCheckPages) {
        digests.addSpan(skipTextLineNoting(input, input.base(), job.lineRules));
      } else if (kCheckPages) {
        readTextLine(input, text, job.lineRules);
        digests.addText(text);
      } else {
        skipTextLine(input, job.lineRules);
      }
    } catch (files::FatalError& e) {
      // A fault of the input shows as itself; a refused line is told by its number.
      checkFaults(input);
      if (e.failure() == files::Failure::LineTooLong)
        e.place().line = static_cast<std::uint64_t>(next);
      throw;
    }
    if (next >= kRefusedLine && !job.unlimited) {
      input.reportConsumed();
      Examination refused{ExamineOutcome::TooLarge, next, std::nullopt};
      refused.refusedLineEnd = input.consumed();
      input.close();
      return refused;
    }
    if (next == kMostLines) files::raiseFatal(files::Failure::TooManyLines, input.name());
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

// The splitting pass, over the examined text when there is one. Line n is taken by reading
// it (or, on a plain page of a mapped input, the page is taken whole as the stretch it is);
// each 60th line finishes a page; at the end the lines after the last page are kept in the
// store and checked, and the input's size is checked.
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
        // Checked and mapped, a page's lines go from the mapping into its body without
        // passing through the store.
        direct_(checked_ && input_.contiguous()) {
    input_.setListener(&reports_);
    // Checked, every line of a page has the length counted (or the job ends first), so the
    // body takes no more than the largest page counted.
    if (kCheckPages) {
      body_.emplace(checked_ ? examined_->largestPageBody : kPageBodyCapacity);
    }
    // A page of LF lines takes fewer bytes in the input than on the page.
    if (direct_) raw_ = files::PageAlignedBuffer(examined_->largestPageBody);
  }
  SplittingPass(const SplittingPass&) = delete;
  SplittingPass& operator=(const SplittingPass&) = delete;

  // Reads the lines and writes the pages; gives the number of lines read.
  LineNumber run(bool* grew) {
    LineNumber n = 1;
    const LineNumber pages = lineCount_ / kPageLines;
    LineNumber written = 0;  // the pages written
    if (direct_) {
      for (; written < pages; ++written) {
        directPage(written + 1, n);
        n = kPageLines * (written + 1);
      }
    }
    while (n <= lineCount_ && !atTextEnd(input_, job_.lineRules)) {
      lastLineStart_ = input_.consumed();
      takeLine(n);
      progress_.lineConsumed(input_.consumed(), input_.size());
      progress_.lineRead(n);
      if (n % kPageLines == 0 && n / kPageLines > written) {
        finishPage(n);
        written = n / kPageLines;
      }
      ++n;
    }
    const LineNumber read = n - 1;
    store_.ownTexts();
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

  // Where the n-th page is kept in the examination's lists, which count from 1.
  static std::size_t indexOf(LineNumber n) { return static_cast<std::size_t>(n) - 1; }

  // Goes on to offset in the steps a reader's listener hears of.
  void advanceTo(std::uint64_t offset) {
    while (input_.consumed() + kLongestStep < offset)
      input_.skipTo(input_.consumed() + kLongestStep);
    if (input_.consumed() < offset) input_.skipTo(offset);
  }

  // Puts page `page` together from the mapping, its first line being `first`, checks it and
  // writes it; its last line read is reported, and the line that completes it is left for
  // the next page. An input that ends before the page's lines do has changed.
  void directPage(LineNumber page, LineNumber first) {
    const LineNumber last = kPageLines * page - 1;
    PageBody& body = *body_;
    body.clear();
    const std::vector<PageForm>& forms = examined_->forms;
    const std::vector<std::uint64_t>& ends = examined_->pageEnds;
    const std::size_t at = indexOf(page);
    const PageForm form = at < forms.size() ? forms[at] : PageForm::Lines;
    if (form != PageForm::Lines) {
      const std::uint64_t start = at == 0 ? 0 : ends[at - 1];
      const std::uint64_t end = ends[at];
      if (start < input_.consumed() || end > input_.size()) inputChanged(input_);
      // The lines are read as the stretch is copied, right after these reports.
      for (LineNumber n = first; n <= last; ++n) progress_.lineRead(n);
      const char* text = reinterpret_cast<const char*>(input_.base() + start);
      const auto size = static_cast<std::size_t>(end - start);
      if (form == PageForm::Stretch) {
        if (!body.addLines({text, size})) inputChanged(input_);
      } else {
        // The stretch is copied where nothing but this pass can change it and checked as
        // the examination digested it; the page is made from that copy.
        if (size > raw_.capacity()) inputChanged(input_);
        raw_.clear();
        TextDigest digest;
        digest.addCopying(text, size, raw_.extend(size));
        checkFaults(input_);
        if (digest.value() != examined_->digests[at]) inputChanged(input_);
        addLfLines(body, {raw_.data(), size}, last - first + 1);
      }
      advanceTo(end);
      progress_.lineConsumed(input_.consumed(), input_.size());
    } else {
      for (LineNumber n = first; n <= last; ++n) {
        if (atTextEnd(input_, job_.lineRules)) inputChanged(input_);
        if (!body.addLine(readText(spill_))) inputChanged(input_);
        progress_.lineConsumed(input_.consumed(), input_.size());
        progress_.lineRead(n);
      }
    }
    // Copying from the mapping has run into any fault in the page's text.
    checkFaults(input_);
    if (form != PageForm::LfStretch && body.digest() != examined_->digests[at]) {
      inputChanged(input_);
    }
    writePageBody(job_, page, body.text(), progress_);
  }

  // The lines of a stretch whose every line is followed by a lone LF, each put in the body
  // with CR LF; a stretch that does not hold `lines` such lines has changed.
  void addLfLines(PageBody& body, std::string_view stretch, LineNumber lines) {
    LineNumber found = 0;
    while (!stretch.empty()) {
      const std::size_t end = stretch.find('\n');
      if (end == std::string_view::npos || ++found > lines) inputChanged(input_);
      if (!body.addLine(stretch.substr(0, end))) inputChanged(input_);
      stretch.remove_prefix(end + 1);
    }
    if (found != lines) inputChanged(input_);
  }

  // Line n read into its slot (shown there where it lies in a mapped input).
  void takeLine(LineNumber n) {
    std::string& spill = store_.slot(n);
    const std::string_view text = readText(spill);
    if (text.data() != spill.data()) store_.show(n, text);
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
    writeCheckedPage(job_, page, store_, firstLineOfPage(page), n - 1, progress_, input_, digest,
                     body_ ? &*body_ : nullptr,
                     [this](LineNumber line) { return store_.text(line); }, {});
  }

  // All the lines counted were read, and those after the last page are the ones counted.
  void checkRemainder(LineNumber read) const {
    if (read != lineCount_) inputChanged(input_);
    TextDigest digest;
    for (LineNumber line = std::max(1, kPageLines * (read / kPageLines)); line <= read; ++line) {
      // An empty slot's text has no bytes to point at.
      if (const std::string_view text = store_.text(line); !text.empty()) digest.add(text);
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
  const bool direct_;
  std::optional<PageBody> body_;
  std::string spill_;  // a line of a page put together directly, where it is not one stretch
  files::PageAlignedBuffer raw_;     // the stretch of a page of LF lines, as the input holds it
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

SplitOutcome splitInput(const SplitJob& job, Examination&& examination, LineStore& store,
                        SplitProgress& progress) {
  Examination taken = std::move(examination);  // used up here, whatever comes of it
  SplitOutcome outcome;
  if (!files::FolderNames::anyAlive()) outcome.names = std::make_shared<files::FolderNames>();
  std::optional<ExaminedText> text = std::move(taken.text);
  if (text && text->lineRules != job.lineRules) text.reset();  // cut into other lines
  outcome.linesRead =
      splitLines(job, taken.lineCount, std::move(text), &outcome.inputGrew, store, progress);
  return outcome;
}

LineNumber splitInput(const SplitJob& job, LineNumber lineCount, LineStore& store,
                      SplitProgress& progress) {
  bool grew = false;
  return splitLines(job, lineCount, std::nullopt, &grew, store, progress);
}

}  // namespace splintra::engine
