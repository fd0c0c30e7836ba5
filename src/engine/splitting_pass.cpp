#include "engine/splitting_pass.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input_faults.h"
#include "engine/line_reader.h"
#include "engine/page_body.h"
#include "engine/page_digests.h"
#include "engine/page_writer.h"
#include "engine/text_digest.h"
#include "files/fatal_error.h"
#include "files/file_services.h"
#include "files/page_aligned_buffer.h"

namespace splintra::engine {
namespace {

// The most bytes one line taken by its span may step over (TextInput::skipTo).
constexpr std::uint64_t kLongestStep = 64 * 1024;

// The bytes of one page's lines, each followed by CR LF, gathered where nothing but this
// pass can change them; the most a page of the longest lines takes.
constexpr std::size_t kPageBodyCapacity = kPageLines * (kMaxLineLength + kPageLineEnd.size());

// Writes regular page `page` of lines first to last, the text of line n given by
// textOf(n), or all of the page's text given by stretch when it is not empty. With a digest
// the page's text is put together in body, checked against the digest and only then
// written, from body; the lines' slots are emptied once the page is written.
template <typename TextOf>
void writeCheckedPage(PageFiles& pages, files::FolderNames& names, LineNumber page,
                      LineStore& store, LineNumber first, LineNumber last, SplitProgress& progress,
                      const files::TextInput& input, const std::uint64_t* digest, PageBody* body,
                      const TextOf& textOf, std::string_view stretch) {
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
  pages.writeBody(page, body->text(), progress, &names);
  // The lines of a stretch were never put in the store.
  if (stretch.empty()) {
    for (LineNumber n = first; n <= last; ++n) store.clear(n);
  }
}

// The splitting pass, over the examined text when there is one. Line n is taken by reading
// it (or, on a plain page of a mapped input, the page is taken whole as the stretch it is);
// each 60th line finishes a page; at the end the lines after the last page are kept in the
// store and checked, and the input's size is checked.
class SplittingPass {
 public:
  SplittingPass(const SplitJob& job, LineNumber lineCount, std::optional<ExaminedText> examined,
                LineStore& store, SplitProgress& progress, files::FolderNames& names)
      : job_(job),
        names_(names),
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
    // Only the pages put together from the mapping are written unchecked.
    if (leased() && !direct_) endLease(1);
  }
  SplittingPass(const SplittingPass&) = delete;
  SplittingPass& operator=(const SplittingPass&) = delete;
  // The lease is given up while its descriptor is still open.
  ~SplittingPass() {
    if (examined_) examined_->lease.release();
  }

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
      // The lines after the pages are checked as they are read.
      if (leased()) endLease(pages + 1);
    }
    while (n <= lineCount_ && !atTextEnd(input_, job_.lineRules)) {
      lastLineStart_ = input_.consumed();
      takeLine(n);
      if (perLine_) {
        progress_.lineConsumed(input_.consumed(), input_.size());
        progress_.lineRead(n);
      }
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

  bool leased() const { return examined_ && examined_->lease.held(); }

  // Gives the lease up before page `next` is put together: after a break, the pages left
  // undigested from `next` on are digested first, as the examination would have digested
  // them, while the opener is still held. A break noted too late for that ends the job;
  // noted too late even for the page written last from the mapping, that page is removed.
  void endLease(LineNumber next) {
    files::InputLease& lease = examined_->lease;
    if (lease.unbroken()) {
      lease.release();
      return;
    }
    if (!lease.withinBreakTime()) {
      lease.release();
      if (uncheckedPage_ == next - 1) removePage(uncheckedPage_);
      inputChanged(input_);
    }
    digestLeftPages(input_.base(), *examined_, indexOf(next));
    checkFaults(input_);
    const bool inTime = lease.withinBreakTime();
    lease.release();
    if (!inTime) inputChanged(input_);
  }

  // A page written from the mapping after the opener of the input may have been let go.
  void removePage(LineNumber page) const {
    (void)files::deleteFile(pageFileName(job_, static_cast<int>(page)));
  }

  // Writes page `page`, whose body is the stretch of the mapping at text, straight from the
  // mapping. A fault in reading it fails the write (the kernel reads it): the stretch is
  // read here then, so that the fault shows as the input's.
  void writeStretch(LineNumber page, std::string_view text) {
    try {
      pages_.writeBody(static_cast<int>(page), text, progress_, &names_);
    } catch (const files::FatalError&) {
      TextDigest touched;
      touched.add(text);
      checkFaults(input_);
      throw;
    }
    uncheckedPage_ = page;
  }

  // Puts page `page` together from the mapping, its first line being `first`, checks it and
  // writes it; its last line read is reported, and the line that completes it is left for
  // the next page. An input that ends before the page's lines do has changed. Under an
  // unbroken lease, a page that is a stretch of the input is written without a check.
  void directPage(LineNumber page, LineNumber first) {
    const LineNumber last = kPageLines * page - 1;
    const std::size_t at = indexOf(page);
    if (leased() && !examined_->lease.unbroken()) endLease(page);
    const bool unchecked = leased() && !examined_->digested[at];
    const std::vector<PageForm>& forms = examined_->forms;
    const std::vector<std::uint64_t>& ends = examined_->pageEnds;
    const PageForm form = at < forms.size() ? forms[at] : PageForm::Lines;
    if (form != PageForm::Lines) {
      const std::uint64_t start = at == 0 ? 0 : ends[at - 1];
      const std::uint64_t end = ends[at];
      if (start < input_.consumed() || end > input_.size()) inputChanged(input_);
      // The lines are read as the stretch is copied, right after these reports.
      if (perLine_) {
        for (LineNumber n = first; n <= last; ++n) progress_.lineRead(n);
      }
      const char* text = reinterpret_cast<const char*>(input_.base() + start);
      const auto size = static_cast<std::size_t>(end - start);
      if (unchecked && form == PageForm::Stretch) {
        advanceTo(end);
        if (perLine_) progress_.lineConsumed(input_.consumed(), input_.size());
        writeStretch(page, {text, size});
        return;
      }
    }
    // A page of LF lines is checked in the copy it is made from: its body needs no digest.
    PageBody& body = pageBody(!unchecked && form != PageForm::LfStretch);
    if (form != PageForm::Lines) {
      const std::uint64_t start = at == 0 ? 0 : ends[at - 1];
      const std::uint64_t end = ends[at];
      const char* text = reinterpret_cast<const char*>(input_.base() + start);
      const auto size = static_cast<std::size_t>(end - start);
      if (unchecked) {
        addLfLines(body, {text, size}, last - first + 1);
      } else if (form == PageForm::Stretch) {
        if (!body.addLines({text, size})) inputChanged(input_);
      } else {
        // The stretch is copied where nothing but this pass can change it and checked as
        // the examination digested it; the page is made from that copy.
        // A page of LF lines takes fewer bytes in the input than on the page.
        if (!raw_) raw_ = std::make_unique_for_overwrite<char[]>(examined_->largestPageBody);
        if (size > examined_->largestPageBody) inputChanged(input_);
        TextDigest digest;
        digest.addCopying(text, size, raw_.get());
        checkFaults(input_);
        if (digest.value() != examined_->digests[at]) inputChanged(input_);
        addLfLines(body, {raw_.get(), size}, last - first + 1);
      }
      advanceTo(end);
      if (perLine_) progress_.lineConsumed(input_.consumed(), input_.size());
    } else {
      for (LineNumber n = first; n <= last; ++n) {
        if (atTextEnd(input_, job_.lineRules)) inputChanged(input_);
        if (!body.addLine(readText(spill_))) inputChanged(input_);
        if (perLine_) {
          progress_.lineConsumed(input_.consumed(), input_.size());
          progress_.lineRead(n);
        }
      }
    }
    // Copying from the mapping has run into any fault in the page's text.
    checkFaults(input_);
    if (!unchecked && form != PageForm::LfStretch && body.digest() != examined_->digests[at]) {
      inputChanged(input_);
    }
    pages_.writeBody(page, body.text(), progress_, &names_);
    if (unchecked) uncheckedPage_ = page;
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

  // The buffer a page is put together in, emptied (see PageBody::clear), made when a page
  // first needs it: a page written straight from the mapping needs none.
  PageBody& pageBody(bool checked) {
    // Checked, every line of a page has the length counted (or the job ends first), so the
    // body takes no more than the largest page counted.
    if (!body_) body_.emplace(checked_ ? examined_->largestPageBody : kPageBodyCapacity);
    body_->clear(checked);
    return *body_;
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
      if (checked_ && (e.failure() == process::Failure::LineTooLong ||
                       e.failure() == process::Failure::BinaryInput)) {
        inputChanged(input_);
      }
      throw;
    }
  }

  // Line n completes page k and stays in its slot as the first line of page k + 1.
  void finishPage(LineNumber n) {
    const LineNumber page = n / kPageLines;
    const std::uint64_t* digest = checked_ ? &examined_->digests[indexOf(page)] : nullptr;
    writeCheckedPage(pages_, names_, page, store_, firstLineOfPage(page), n - 1, progress_, input_,
                     digest, &pageBody(checked_),
                     [this](LineNumber line) { return store_.text(line); }, {});
  }

  // All the lines counted were read, and those after the last page are the ones counted.
  void checkRemainder(LineNumber read) const {
    if (read != lineCount_) inputChanged(input_);
    TextDigest digest;
    for (LineNumber line = std::max(1, kPageLines * (read / kPageLines)); line <= read; ++line) {
      // An empty slot's text has no bytes to point at.
      if (const std::string_view text = store_.text(line); !text.empty()) digest.add(text);
      digest.add(kPageLineEnd);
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
      if (e.failure() == process::Failure::LineTooLong ||
          e.failure() == process::Failure::BinaryInput) {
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
  files::FolderNames& names_;  // the page creates' lookups
  PageFiles pages_{job_};      // the header block and the name made once for the pages
  const LineNumber lineCount_;
  std::optional<ExaminedText> examined_;
  LineStore& store_;
  SplitProgress& progress_;
  files::TextInput input_;
  AdvanceReports reports_;
  const bool checked_;
  const bool direct_;
  const bool perLine_ = progress_.followsLines();  // the reports per line are heard
  std::optional<PageBody> body_;
  std::string spill_;  // a line of a page put together directly, where it is not one stretch
  // The stretch of a page of LF lines, as the input holds it, of largestPageBody bytes: read
  // only here, so not aligned to a page as what the kernel copies is.
  std::unique_ptr<char[]> raw_;
  std::uint64_t lastLineStart_ = 0;  // where the line read last began in the input
  LineNumber uncheckedPage_ = 0;     // the page written last without a check, if any
};

}  // namespace

LineNumber runSplittingPass(const SplitJob& job, LineNumber lineCount,
                            std::optional<ExaminedText> examined, bool* grew, LineStore& store,
                            SplitProgress& progress, files::FolderNames& names) {
  SplittingPass pass(job, lineCount, std::move(examined), store, progress, names);
  return pass.run(grew);
}

}  // namespace splintra::engine
