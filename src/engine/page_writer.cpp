#include "engine/page_writer.h"

#include <algorithm>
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

void writePageHeader(files::TextOutput& out, std::string_view tag, int page) {
  ColumnText header;
  header.endLine();
  header.blanksTo(headerColumn(static_cast<int>(displayColumns(tag))));
  header.put(tag);
  header.blanksTo(kLabelColumn);
  header.put("Page ");
  header.put(std::to_string(page));
  header.endLine();
  header.endLine();
  out.write(header.text());
}

std::string pageFileName(const SplitJob& job, int page) {
  if (job.pageNumberWidth > 0) return numberedPageName(job.filePrefix, page, job.pageNumberWidth);
  return pageName(job.filePrefix, page);
}

namespace {

// Writes a page of the job's numbered names: created new, its header, then pieces in one
// gathered write; a page that fails on the way is removed again where the job says so.
void writeNumberedPage(const SplitJob& job, int page, std::span<const std::string_view> pieces,
                       SplitProgress& progress) {
  const std::string name = pageFileName(job, page);
  auto out = files::TextOutput::createUnlisted(name, files::kDefaultWriteBuffer);
  writeOrRemove(job, out, [&] {
    writePageHeader(out, job.headerTag, page);
    progress.pageFileStarted(name);
    out.writeGathered(pieces);
    out.close();
  });
}

}  // namespace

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
  if (job.pageNumberWidth > 0) {
    const std::string_view pieces[] = {body, kPageTrailer};
    writeNumberedPage(job, page, pieces, progress);
    return;
  }
  const std::string name = pageName(job.filePrefix, page);
  // Only the header is buffered; it goes out with the body.
  auto out = files::TextOutput::create(name, files::kDefaultWriteBuffer, names);
  writeOrRemove(job, out, [&] {
    writePageHeader(out, job.headerTag, page);
    progress.pageFileStarted(name);
    const std::string_view pieces[] = {body, kPageTrailer};
    out.writeGathered(pieces);
    out.close();
  });
}

}  // namespace splintra::engine

namespace splintra::engine {

void writeFinalPage(const SplitJob& job, int page, std::span<const std::string_view> lines,
                    SplitProgress& progress) {
  std::vector<std::string_view> pieces;
  pieces.reserve(2 * lines.size() + 2);
  pieces.push_back("\r\n\r\n");
  for (const std::string_view text : lines) {
    pieces.push_back(text);
    pieces.push_back(kLineEnd);
  }
  pieces.push_back(kPageTrailer);
  writeNumberedPage(job, page, pieces, progress);
}

}  // namespace splintra::engine
