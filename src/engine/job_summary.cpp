#include "engine/job_summary.h"

#include "engine/grouped_number.h"
#include "files/dos_name.h"
#include "files/printable_name.h"

namespace splintra::engine {

std::string summaryLine(const JobRecord& record) {
  std::string line = files::printableName(record.inputName) + ": " +
                     groupedNumber(static_cast<std::uint64_t>(record.lines)) +
                     (record.lines == 1 ? " line in " : " lines in ") +
                     groupedNumber(record.pages.size()) +
                     (record.pages.size() == 1 ? " page file" : " page files");
  if (!record.pages.empty()) {
    line += ", " + files::printableName(record.pages.front());
    if (record.pages.size() > 1) line += " to " + files::printableName(record.pages.back());
  }
  return line;
}

std::string nameOnDisk(std::string_view dosName) {
  const std::string cleaned = files::cleanDosName(dosName);
  const files::ResolvedName resolved = files::resolveDosName(cleaned);
  if (resolved.directoryError != 0 || !resolved.leafFound) return cleaned;
  std::string path = resolved.path();
  // A bare name stays bare: the folder "." is shown only where it was typed.
  while (path.rfind("./", 0) == 0) path.erase(0, 2);
  if (cleaned.rfind("./", 0) == 0 || cleaned.rfind(".\\", 0) == 0) path = "./" + path;
  return path;
}

}  // namespace splintra::engine
