#include "engine/page_writer.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <vector>

#include "engine/display_width.h"

namespace splintra::engine {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Builds a text while knowing the column its next character will take.
class ColumnText {
 public:
  // A text of ASCII takes a column per character; one of UTF-8 the columns it shows in.
  void put(std::string_view s) {
    text_ += s;
    column_ += static_cast<int>(displayColumns(s));
  }
  void endLine() {
    text_ += kLineEnd;
    column_ = 1;
  }
  // Blanks until the next character stands in column m; when the line already reaches
  // beyond m, a line end first and then m - 1 blanks.
  void blanksTo(int m) {
    if (m < 1) m = 1;
    if (column_ > m) endLine();
    text_.append(static_cast<std::size_t>(m - column_), ' ');
    column_ = m;
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  int column_ = 1;
};

}  // namespace

std::size_t pageWriteBuffer(std::uint64_t bytes) {
  return static_cast<std::size_t>(
      std::min<std::uint64_t>(std::max<std::uint64_t>(bytes, 1), kPageWriteBuffer));
}

int headerColumn(int tagLength) {
  if (tagLength % 2 == 0) return 40 - tagLength / 2;
  // 40 - L/2 ends in .5: x.5 goes to x when x is even, to x + 1 when x is odd.
  const int x = 40 - (tagLength + 1) / 2;
  return x % 2 == 0 ? x : x + 1;
}

std::string pageHeaderStart(std::string_view tag) {
  ColumnText header;
  header.endLine();
  header.blanksTo(headerColumn(static_cast<int>(displayColumns(tag))));
  header.put(tag);
  header.blanksTo(kLabelColumn);
  header.put("Page ");
  return header.text();
}

namespace {

// The page's number and the two line ends that close its header block.
struct HeaderEnd {
  char text[16];
  std::size_t size = 0;
  explicit HeaderEnd(int page) {
    const auto [end, error] = std::to_chars(std::begin(text), std::end(text) - 4, page);
    (void)error;  // an int always fits
    std::memcpy(end, "\r\n\r\n", 4);
    size = static_cast<std::size_t>(end + 4 - text);
  }
  std::string_view view() const { return {text, size}; }
};

}  // namespace

void writePageHeader(files::TextOutput& out, std::string_view tag, int page) {
  out.write(pageHeaderStart(tag));
  out.write(HeaderEnd(page).view());
}

std::string pageFileName(const SplitJob& job, int page) {
  if (job.pageNumberWidth > 0) return numberedPageName(job.filePrefix, page, job.pageNumberWidth);
  return pageName(job.filePrefix, page);
}

PageFiles::PageFiles(const SplitJob& job)
    : job_(job), headerStart_(pageHeaderStart(job.headerTag)) {
  name_.reserve(job.filePrefix.size() + 16);
}

void PageFiles::nameNumbered(int page) {
  char digits[16];
  const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), page);
  (void)error;  // an int always fits
  const auto count = static_cast<std::size_t>(end - digits);
  const std::size_t width = std::max(count, static_cast<std::size_t>(job_.pageNumberWidth));
  const std::size_t prefix = job_.filePrefix.size();
  if (name_.size() != prefix + width + 4) {
    name_.assign(job_.filePrefix);
    name_.append(width, '0');
    name_ += ".ASC";
  }
  char* number = name_.data() + prefix;
  std::memset(number, '0', width - count);
  std::memcpy(number + width - count, digits, count);
}

void PageFiles::writeNumbered(int page, std::span<const std::string_view> pieces,
                              SplitProgress& progress) {
  // The header block and the pieces, gathered: a regular page has two.
  constexpr std::size_t kFewPieces = 6;
  const HeaderEnd headerEnd(page);
  if (pieces.size() + 2 <= kFewPieces) {
    std::string_view all[kFewPieces] = {headerStart_, headerEnd.view()};
    std::copy(pieces.begin(), pieces.end(), all + 2);
    writeWhole(page, {all, pieces.size() + 2}, progress);
    return;
  }
  std::vector<std::string_view> all;
  all.reserve(pieces.size() + 2);
  all.push_back(headerStart_);
  all.push_back(headerEnd.view());
  all.insert(all.end(), pieces.begin(), pieces.end());
  writeWhole(page, all, progress);
}

void PageFiles::writeFinal(int page, std::span<const std::string_view> lines,
                           SplitProgress& progress) {
  const HeaderEnd headerEnd(page);
  std::vector<std::string_view> all;
  all.reserve(2 * lines.size() + 4);
  all.push_back(headerStart_);
  all.push_back(headerEnd.view());
  all.push_back("\r\n\r\n");
  for (const std::string_view text : lines) {
    all.push_back(text);
    all.push_back(kLineEnd);
  }
  all.push_back(kPageTrailer);
  writeWhole(page, all, progress);
}

void PageFiles::writeWhole(int page, std::span<const std::string_view> all,
                           SplitProgress& progress) {
  nameNumbered(page);
  files::TextOutput::writeUnlisted(name_, all, job_.removeFailedPage,
                                   [&] { progress.pageFileStarted(name_); });
}

void PageFiles::writeBody(int page, std::string_view body, SplitProgress& progress,
                          files::FolderNames* names) {
  const std::string_view pieces[] = {body, kPageTrailer};
  if (job_.pageNumberWidth > 0) {
    writeNumbered(page, pieces, progress);
    return;
  }
  const std::string name = pageName(job_.filePrefix, page);
  // Only the header is buffered; it goes out with the body.
  auto out = files::TextOutput::create(name, files::kDefaultWriteBuffer, names);
  writeOrRemove(job_, out, [&] {
    out.write(headerStart_);
    out.write(HeaderEnd(page).view());
    progress.pageFileStarted(name);
    out.writeGathered(pieces);
    out.close();
  });
}

void writePage(const SplitJob& job, int page, LineStore& store, LineNumber first, LineNumber last,
               SplitProgress& progress, files::FolderNames* names) {
  const std::string name = pageFileName(job, page);
  auto out = files::TextOutput::create(name, kPageWriteBuffer, names);
  writeOrRemove(job, out, [&] {
    writePageHeader(out, job.headerTag, page);
    progress.pageFileStarted(name);
    // The page's lines go out in gathered writes straight from their slots; once they are
    // all in the file the slots are emptied.
    std::vector<std::string_view> lines;
    lines.reserve(static_cast<std::size_t>(last) - static_cast<std::size_t>(first) + 1);
    for (LineNumber n = first; n <= last; ++n) lines.push_back(store.text(n));
    out.writeLines(lines);
    for (LineNumber n = first; n <= last; ++n) store.clear(n);
    out.write(kPageTrailer);
    out.close();
  });
}

void writePageBody(const SplitJob& job, int page, std::string_view body, SplitProgress& progress,
                   files::FolderNames* names) {
  PageFiles(job).writeBody(page, body, progress, names);
}

void writeFinalPage(const SplitJob& job, int page, std::span<const std::string_view> lines,
                    SplitProgress& progress) {
  PageFiles(job).writeFinal(page, lines, progress);
}

}  // namespace splintra::engine
