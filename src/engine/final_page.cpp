#include "engine/final_page.h"

#include <cctype>
#include <vector>

#include "engine/line_reader.h"
#include "engine/page_writer.h"
#include "files/fatal_error.h"
#include "files/file_services.h"
#include "files/text_file.h"

namespace splintra::engine {
namespace {

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

int countOutputSet(std::string_view prefix) {
  int count = 0;
  std::string pattern(prefix);
  pattern += "*.ASC";
  for (auto status = files::findFirst(pattern, 0); status == files::kSuccess;
       status = files::findNext())
    ++count;
  return count;
}

files::Failure failureOfStatus(files::Status status) {
  switch (status) {
    case files::kFileNotFound:
      return files::Failure::FileNotFound;
    case files::kPathNotFound:
      return files::Failure::PathNotFound;
    default:
      return files::Failure::PermissionDenied;
  }
}

// Gives the temporary file the name of page `count` (at least 1), or of the lowest number
// above it whose name is free, and gives the number taken. A rename refused with "access
// denied" means the name is taken (renaming never replaces), so the next number is tried.
int nameFinalPage(std::string_view prefix, const std::string& temporaryName, int count,
                  std::string& name) {
  for (int page = count < 1 ? 1 : count;; ++page) {
    name = finalPageName(prefix, page);
    // Page 68 is the temporary file's own name: it already holds it.
    if (sameName(name, temporaryName)) return page;
    const files::Status status = files::renameFile(temporaryName, name);
    if (status == files::kSuccess) return page;
    if (status != files::kAccessDenied) files::raiseFatal(failureOfStatus(status), temporaryName);
    if (page >= kHighestFinalPage)
      files::raiseFatal(files::Failure::PermissionDenied, temporaryName);
  }
}

}  // namespace

std::string temporaryPageName(std::string_view prefix) {
  std::string name(prefix);
  name += "068.ASC";
  return name;
}

std::string finalPageName(std::string_view prefix, int page) {
  // The number is composed as a count is shown (a blank, then its digits) and the blanks
  // are squeezed out of the whole name afterwards.
  std::string name(prefix);
  name += page < 10 ? "00" : "0";
  name += ' ';
  name += std::to_string(page);
  name += ".ASC";
  name.resize(static_cast<std::size_t>(files::removeChars(name, " ")));
  return name;
}

void completeFinalPage(const SplitJob& job, LineStore& store, LineNumber linesRead,
                       SplitProgress& progress) {
  const std::string temporaryName = temporaryPageName(job.filePrefix);

  auto temporary = files::TextOutput::append(temporaryName, kPageWriteBuffer);
  temporary.write("\r\n\r\n");
  // An empty slot is an empty line or a line already on a regular page: either way
  // nothing is left of it to write.
  std::vector<std::string_view> remainder;
  for (LineNumber n = 1; n <= linesRead; ++n) {
    if (!store.isEmpty(n)) remainder.push_back(store.text(n));
  }
  temporary.writeLines(remainder);
  for (LineNumber n = 1; n <= linesRead; ++n) store.clear(n);
  temporary.write("\r\n\r\n\r\n");
  temporary.close();

  std::string name;
  const int page =
      nameFinalPage(job.filePrefix, temporaryName, countOutputSet(job.filePrefix), name);

  auto readBack = files::TextInput::open(name);
  LineNumber lines = 0;
  while (!atTextEnd(readBack)) readTextLine(readBack, store.slot(++lines));
  readBack.close();

  files::deleteFile(name);
  auto out = files::TextOutput::create(name, kPageWriteBuffer);
  writePageHeader(out, job.headerTag, page);
  progress.pageFileStarted(name);
  std::vector<std::string_view> body;
  body.reserve(static_cast<std::size_t>(lines));
  for (LineNumber n = 1; n <= lines; ++n) body.push_back(store.text(n));
  out.writeLines(body);
  out.close();
}

}  // namespace splintra::engine
