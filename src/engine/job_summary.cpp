/*
 * Builds the one-line record of a finished job and finds an input's name as the folder spells it.
 * Both forms of summaryLine end in the second, which alone lays out the text; nameOnDisk works
 * apart from them and falls back to the cleaned name.
 */
#include "engine/job_summary.h"

#include "engine/grouped_number.h"
#include "files/dos_name.h"
#include "files/printable_name.h"

namespace splintra::engine {

std::string summaryLine(const JobRecord& record) {
  // front() and back() need at least one page; with a count of 0 the empty names passed here are
  // not used.
  if (record.pages.empty()) return summaryLine(record.inputName, record.lines, 0, "", "");
  return summaryLine(record.inputName, record.lines, record.pages.size(), record.pages.front(),
                     record.pages.back());
}

std::string summaryLine(std::string_view inputName, LineNumber lines, std::uint64_t pageCount,
                        std::string_view firstPage, std::string_view lastPage) {
  std::string line = files::printableName(inputName) + ": " +
                     groupedNumber(static_cast<std::uint64_t>(lines)) +
                     (lines == 1 ? " line in " : " lines in ") + groupedNumber(pageCount) +
                     (pageCount == 1 ? " page file" : " page files");
  if (pageCount > 0) {
    line += ", " + files::printableName(firstPage);
    if (pageCount > 1) line += " to " + files::printableName(lastPage);
  }
  return line;
}

std::string nameOnDisk(std::string_view dosName) {
  std::string cleaned = files::cleanDosName(dosName);
  const files::ResolvedName resolved = files::resolveDosName(cleaned);
  if (resolved.directoryError != 0 || !resolved.leafFound) return cleaned;
  std::string path = resolved.path();
  // A bare name stays bare: the folder "." is shown only where it was typed.
  while (path.rfind("./", 0) == 0) path.erase(0, 2);
  // Every leading "./" is gone by now, so exactly one is put back, with a forward slash even where
  // the cleaned name has ".\".
  if (cleaned.rfind("./", 0) == 0 || cleaned.rfind(".\\", 0) == 0) path = "./" + path;
  return path;
}

}  // namespace splintra::engine
