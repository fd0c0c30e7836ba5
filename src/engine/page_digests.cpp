#include "engine/page_digests.h"

#include <algorithm>

#include "engine/input_faults.h"
#include "engine/line_passes.h"

namespace splintra::engine {

namespace {

// The text of a line whose span is not one stretch (NULs dropped inside it), read again
// from the bytes the examination just scanned.
void gappedText(const files::TextInput& input, const LineSpan& span, LineRules rules,
                std::string& text) {
  auto line = files::TextInput::fromMemory(input.name(), input.base() + span.start,
                                           static_cast<std::size_t>(span.end - span.start),
                                           files::kReportInterval);
  readTextLine(line, text, rules);
}

}  // namespace

void PageDigests::addOther(const LineSpan& span) {
  if (lfDeferred_) digestLfLines();
  digestRun();
  if (span.gapped) {
    gappedText(input_, span, rules_, text_);
    digest_.add(text_);
  } else {
    digest_.add(base_ + span.start, span.length);
  }
  digest_.add(kPageLineEnd);
  pagePlain_ = false;
  pageLf_ = false;
  runStart_ = end_ = span.end;
}

void PageDigests::addOtherLfLines(std::uint64_t end) {
  if (lfDeferred_) digestLfLines();
  digestRun();
  addLfLines(digest_, end_, end);
  pagePlain_ = false;
  pageLf_ = false;
  runStart_ = end_ = end;
}

void PageDigests::finishPage(ExaminedText& examined) {
  examined.largestPageBody = std::max(examined.largestPageBody, lastPageBytes_);
  lastPageBytes_ = pageBytes_;
  push(examined, /*asLines=*/false);
}

void PageDigests::finishRemainder(ExaminedText& examined, LineNumber lineCount) {
  const auto pages = static_cast<LineNumber>(examined.digests.size());
  if (pages > 0 && lineCount >= kPageLines * pages) {
    examined.largestPageBody = std::max(examined.largestPageBody, lastPageBytes_);
  } else if (pages > 0 && !examined.forms.empty()) {
    // The last page finished holds the lines after the last full page: they are checked
    // as the store holds them, so their digest is taken that way.
    const std::uint64_t start = pages > 1 ? examined.pageEnds[examined.pageEnds.size() - 2] : 0;
    if (examined.forms.back() == PageForm::LfStretch) {
      examined.digests.back() = digestOfLfLines(start, examined.pageEnds.back());
      examined.forms.back() = PageForm::Lines;
      examined.digested.back() = true;
    } else {
      digestLeftPages(base_, examined, examined.digests.size() - 1);
    }
  }
  // They are checked as the store holds them, line by line.
  push(examined, /*asLines=*/true);
}

void PageDigests::push(ExaminedText& examined, bool asLines) {
  if (lfDeferred_ && asLines) digestLfLines();
  const PageForm form = pagePlain_    ? PageForm::Stretch
                        : lfDeferred_ ? PageForm::LfStretch
                                      : PageForm::Lines;
  lfDeferred_ = false;
  const bool leased = this->leased();
  const bool unbroken = leased && lease_->unbroken();
  if (unbroken && !asLines && form != PageForm::Lines) {
    // Nothing of it digested yet: the splitting pass writes it from the input, which holds
    // it as counted while the lease is unbroken.
    runStart_ = end_;
    examined.digests.push_back(0);
    examined.digested.push_back(false);
  } else {
    digestRun();
    examined.digests.push_back(digest_.value());
    examined.digested.push_back(true);
  }
  examined.bodyBytes += pageBytes_;
  if (base_ != nullptr) {
    examined.forms.push_back(form);
    examined.pageEnds.push_back(end_);
  }
  digest_.reset();
  pagePlain_ = true;
  pageLf_ = true;
  pageBytes_ = 0;
  if (leased && !unbroken) endLeaseAfterBreak(examined);
}

void PageDigests::endLeaseAfterBreak(ExaminedText& examined) {
  digestLeftPages(base_, examined, 0);
  checkFaults(input_);
  const bool inTime = lease_->withinBreakTime();
  lease_->release();
  if (!inTime) inputChanged(input_);
}

void PageDigests::digestLfLines() {
  addLfLines(digest_, runStart_, end_);
  runStart_ = end_;
  lfDeferred_ = false;
}

void PageDigests::addLfLines(TextDigest& digest, std::uint64_t start, std::uint64_t end) const {
  std::string_view rest(reinterpret_cast<const char*>(base_ + start),
                        static_cast<std::size_t>(end - start));
  while (!rest.empty()) {
    const std::size_t lf = rest.find('\n');
    digest.add(rest.substr(0, lf));
    digest.add(kPageLineEnd);
    rest.remove_prefix(lf + 1);
  }
}

std::uint64_t PageDigests::digestOfLfLines(std::uint64_t start, std::uint64_t end) const {
  TextDigest digest;
  addLfLines(digest, start, end);
  return digest.value();
}

void digestLeftPages(const std::uint8_t* base, ExaminedText& examined, std::size_t from) {
  for (std::size_t k = from; k < examined.digested.size(); ++k) {
    if (examined.digested[k]) continue;
    const std::uint64_t start = k == 0 ? 0 : examined.pageEnds[k - 1];
    TextDigest digest;
    digest.add(base + start, static_cast<std::size_t>(examined.pageEnds[k] - start));
    examined.digests[k] = digest.value();
    examined.digested[k] = true;
  }
}

}  // namespace splintra::engine
