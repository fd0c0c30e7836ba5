#pragma once
// Page files: prefix + three-digit page number + ".ASC" in the current directory, laid out
// as CR LF, the header line, CR LF, the body lines each ended by CR LF, and three empty
// lines. The header line holds the tag centred on column 40 and "Page <k>" at column 70.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/line_store.h"
#include "engine/page_set.h"
#include "engine/split_job.h"
#include "engine/split_progress.h"
#include "files/fatal_error.h"
#include "files/text_file.h"

namespace splintra::files {
class FolderNames;  // files/folder_names.h
}  // namespace splintra::files

namespace splintra::engine {

inline constexpr int kLabelColumn = 70;
// Page files are written through a buffer of this size (a page of long lines is about
// 2 MB; fewer, larger writes cost the file system less).
inline constexpr std::size_t kPageWriteBuffer = 128 * 1024;

// The buffer for a page file that is to take `bytes` bytes: kPageWriteBuffer, or no more
// than the page needs when that is less (so that a short page takes no mapping of its own).
std::size_t pageWriteBuffer(std::uint64_t bytes);

// The column of the tag's first character: 40 - length / 2, a half rounded to the even
// neighbour (lengths 3, 4 and 5 all give 38). The length is in columns (displayColumns).
int headerColumn(int tagLength);

// Writes the leading empty line, the header line and the empty line after it into a page
// file that has just been created. Columns are counted as a UTF-8 terminal shows them, so
// a tag of ASCII takes one per character. A tag reaching beyond column 69 (wider than a
// tag may be) is followed by a line end, and the label starts in column 70 of the next line.
void writePageHeader(files::TextOutput& out, std::string_view tag, int page);

// The name of page `page` of the job: by its pageNumberWidth, else pageName.
std::string pageFileName(const SplitJob& job, int page);

// The header block of a job's pages up to and with "Page " (see writePageHeader): a page's
// header block is this, the page's number and two line ends.
std::string pageHeaderStart(std::string_view tag);

// Runs write, which writes to out, a page file the job has just created. When it fails,
// a job that removes failed pages (SplitJob::removeFailedPage) has the file removed
// before the failure goes on.
template <typename Write>
void writeOrRemove(const SplitJob& job, files::TextOutput& out, const Write& write) {
  try {
    write();
  } catch (const files::FatalError&) {
    if (job.removeFailedPage) out.discard();
    throw;
  }
}

// Writes regular page `page` from slots first to last, emptying each slot as its line is
// written, and reports pageFileStarted once the file has been created. The page's name is
// looked up in names, the job's folder names, when given.
void writePage(const SplitJob& job, int page, LineStore& store, LineNumber first, LineNumber last,
               SplitProgress& progress, files::FolderNames* names = nullptr);

// Writes regular page `page` whose body (its lines, each followed by CR LF) is `body`: the
// header, the body and the trailer go to the file in one gathered write. Reports
// pageFileStarted once the file has been created.
// A job with a pageNumberWidth creates the page as a new file (files::TextOutput::
// writeUnlisted), with no lookup; any other is looked up in names as writePage looks it up.
void writePageBody(const SplitJob& job, int page, std::string_view body, SplitProgress& progress,
                   files::FolderNames* names = nullptr);

// The pages of one job, written as writePageBody writes them, with the header block and the
// name made once for the job: a page only puts its number into them. A page of numbered
// names is one create, one gathered write and one close, and takes no memory of its own.
class PageFiles {
 public:
  explicit PageFiles(const SplitJob& job);
  // As writePageBody.
  void writeBody(int page, std::string_view body, SplitProgress& progress,
                 files::FolderNames* names);
  // A page of the job's numbered names: created new, then its header block and the pieces
  // in one gathered write; a page that fails on the way is removed again where the job says
  // so.
  void writeNumbered(int page, std::span<const std::string_view> pieces, SplitProgress& progress);
  // The command line's final page, as writeFinalPage.
  void writeFinal(int page, std::span<const std::string_view> lines, SplitProgress& progress);

 private:
  // Puts the name of the page by the job's pageNumberWidth (numberedPageName) into name_.
  void nameNumbered(int page);
  // Creates the page and writes all of it, its header block first.
  void writeWhole(int page, std::span<const std::string_view> all, SplitProgress& progress);

  const SplitJob& job_;
  std::string headerStart_;
  std::string name_;
};

// The command line's final page, `page`: the header block, two empty lines, each of lines
// followed by CR LF, and three empty lines, in one gathered write, created as writePageBody
// creates a page of a job with a pageNumberWidth.
void writeFinalPage(const SplitJob& job, int page, std::span<const std::string_view> lines,
                    SplitProgress& progress);

}  // namespace splintra::engine
