#pragma once
// The digests of the pages of an input as the examination meets its lines, and for a mapped
// input how each page lies in it (PageForm). A run of lines that lie in the mapping as a
// page holds them is digested as one stretch of the input when the run ends, which gives
// the digest the lines taken one by one would.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/examined_text.h"
#include "engine/line_reader.h"
#include "engine/line_rules.h"
#include "engine/page_body.h"
#include "engine/text_digest.h"
#include "files/input_lease.h"
#include "files/text_file.h"

namespace splintra::engine {

class PageDigests {
 public:
  // The most bytes of plain lines put off before they are digested: little enough to be
  // still in the cache from the scan that found them.
  static constexpr std::uint64_t kHotRun = 16 * 1024;

  // With a lease held (see ExaminedText::lease), a page that turns out to be a stretch of
  // the input is left undigested while the lease is unbroken; once a break is noted the
  // pages left so are digested and the lease given up.
  PageDigests(const files::TextInput& input, LineRules rules, files::InputLease* lease = nullptr)
      : input_(input), base_(input.base()), rules_(rules), lease_(lease) {}

  // The next line of a mapped input, where the examination found it.
  void addSpan(const LineSpan& span) {
    pageBytes_ += std::size_t{span.length} + kPageLineEnd.size();
    if (plain(span)) {
      // A page of LF lines and CR LF lines: its LF lines are digested as the page holds them.
      if (lfDeferred_) digestLfLines();
      pageLf_ = false;
      end_ = span.end;
      // Digested while the scan has left it in the cache (under a lease, only should the
      // page turn out not to be a stretch).
      if (!leased() && end_ - runStart_ >= kHotRun) digestRun();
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
    addOther(span);
  }
  // The lines of a mapped input that takePlainLines took, ending at `end`: the same as
  // each of them given to addSpan.
  void addPlainLines(const PlainLines& run, std::uint64_t end) {
    pageBytes_ += run.textBytes + run.lines * kPageLineEnd.size();
    if (!run.lf) {
      if (lfDeferred_) digestLfLines();
      pageLf_ = false;
      end_ = end;
      if (!leased() && end_ - runStart_ >= kHotRun) digestRun();
    } else if (pageLf_ && rules_ == LineRules::Linux) {
      lfDeferred_ = true;
      pagePlain_ = false;
      end_ = end;
    } else {
      addOtherLfLines(end);
    }
  }
  // The next line of an input that is not mapped, as read.
  void addText(std::string_view text) {
    pageBytes_ += text.size() + kPageLineEnd.size();
    digest_.add(text);
    digest_.add(kPageLineEnd);
  }
  // The lines added since the last page make page k (lines through 60k - 1). The page before
  // it is a regular page: the line after it has been counted.
  void finishPage(ExaminedText& examined);
  // The lines added since the last page are the lines after the pages, of the lineCount
  // counted. The last page finished is a regular page when the line after it was counted.
  void finishRemainder(ExaminedText& examined, LineNumber lineCount);

 private:
  bool leased() const { return lease_ != nullptr && lease_->held(); }
  // A break of the lease noted: the pages left undigested are digested from the input,
  // which still holds what was counted unless the break was noted too late, and the lease
  // is given up.
  void endLeaseAfterBreak(ExaminedText& examined);
  // Whether the line's text starts where the line before it ended and is followed by CR LF
  // and nothing else.
  bool plain(const LineSpan& span) const {
    return !span.gapped && span.end - end_ == std::uint64_t{span.length} + kPageLineEnd.size() &&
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
  // A line that is neither: digested as the page holds it.
  void addOther(const LineSpan& span);
  // LF lines after other lines on a page, up to end: digested as the page holds them.
  void addOtherLfLines(std::uint64_t end);
  // The lines added since the last page end their page: its digest is that of the lines as
  // the page holds them, or for a page of LF lines (unless asLines) that of their stretch
  // as the input holds it.
  void push(ExaminedText& examined, bool asLines);
  // The LF lines whose digest was put off, digested as the page holds them, each with CR LF.
  void digestLfLines();
  // Adds the LF lines from start to end to digest as a page holds them, each with CR LF.
  void addLfLines(TextDigest& digest, std::uint64_t start, std::uint64_t end) const;
  std::uint64_t digestOfLfLines(std::uint64_t start, std::uint64_t end) const;
  void digestRun() {
    if (end_ > runStart_)
      digest_.add(base_ + runStart_, static_cast<std::size_t>(end_ - runStart_));
    runStart_ = end_;
  }

  const files::TextInput& input_;
  const std::uint8_t* base_;
  LineRules rules_;
  files::InputLease* lease_;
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

// Digests the entries of examined from `from` on that were left undigested (ExaminedText::
// digested), from the mapped input at base, as the examination would have digested them:
// each the stretch of the input the page's lines take.
void digestLeftPages(const std::uint8_t* base, ExaminedText& examined, std::size_t from);

}  // namespace splintra::engine
